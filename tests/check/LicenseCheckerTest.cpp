// The licence file checker: each malformed line with its exact finding, the
// entries it reads back, and the line-level findings of whole files.
#include "check/LicenseChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

// A fixed today keeps the past-date findings the same on each run: against 15 June 2027,
// 14-jun-2027 in AlreadyPast is one day past and warns, while 1-jan-2030 in most rows is not past.
constexpr sys_days kToday = 2027y / June / 15d;

// Runs the checker over one whole text and returns its findings in the order it gives them; the
// rows below compare that list whole, so an extra, missing or reordered finding fails a row.
std::vector<Finding> Check(const std::string& text)
{
    std::vector<Finding> findings;
    // No entry callback is passed here, so only the findings come back; ReadEntries below passes
    // one to see the entries as well.
    CheckLicenseText(text, kToday, findings);
    return findings;
}

// The entries of a text that checks clean.
std::vector<LicenseFields> ReadEntries(const std::string& text)
{
    // Each entry the checker reads reaches the callback as a LicenseEntry and is turned back into
    // the LicenseFields the builder takes; the tests below expect them in file order.
    std::vector<LicenseFields> entries;
    std::vector<Finding> findings;
    CheckLicenseText(text, kToday, findings,
        [&](const LicenseEntry& entry) { entries.push_back(FieldsOfEntry(entry)); });
    // A finding fails the calling test here, but the entries are still returned, so the caller's
    // own checks also run and show what was read.
    EXPECT_TRUE(findings.empty());
    return entries;
}

} // namespace

// Printed in the checker's own words when a row fails.
void PrintTo(const Finding& f, std::ostream* os)
{
    *os << f.line << ':' << f.column << ": " << (IsError(f) ? "error" : "warning") << ": ["
        << (f.field ? FieldKey(*f.field) : std::string_view()) << "] " << f.text
        << (f.lostByRead ? " (lost by read)" : "");
}

// Compares all six members, lostByRead included, so a row that gets the text right but the column,
// the field or the lost-by-read mark wrong still fails; rows that leave the sixth value out of
// their braces take the member's default for it.
bool operator==(const Finding& a, const Finding& b)
{
    return a.severity == b.severity && a.line == b.line && a.column == b.column
        && a.field == b.field && a.text == b.text && a.lostByRead == b.lostByRead;
}

namespace {

// Short names keep the rows readable; each expected finding is written in member order: severity,
// line, column counted from 1, the field or std::nullopt for a finding on the line as a whole, the
// text and, where given, lostByRead.
constexpr auto E = Severity::kError;
constexpr auto W = Severity::kWarning;
using F = EntryField;

// The server lines the builder writes before a floating entry.
const std::string kServer = "SERVER lic1 80a1 27000\r\nDAEMON acme /opt/acmed\r\n";
// A floating and a node-locked entry that check clean after kServer.
const std::string kFloatingEntry = "FEATURE draw acme 1.0 1-jan-2030 5 0  \r\n";
// Carries HOSTID=, so it needs no SERVER or DAEMON line before it; placed between DAEMON and a
// floating entry, as in NodeLockedEntryAfterTheServerLines, it leaves the DAEMON line with no
// floating FEATURE line directly after it.
const std::string kNodeLockedEntry = "FEATURE glue acme 1.0 1-jan-2030 0 0 HOSTID=0a1b \r\n";

// One row: a whole licence text and the exact findings it must give. The name becomes the test's
// name through the lambda at the end of the instantiation, so it must be unique and hold only
// letters, digits and underscores.
struct MalformedCase {
    const char* name;
    // The whole file, line ends included; most rows end each line in CR LF, since a bare LF after
    // a CR LF line is itself a finding, as MixedLineEnds shows.
    std::string text;
    std::vector<Finding> findings;
};

class MalformedLines : public ::testing::TestWithParam<MalformedCase> { };

// Columns point at where a field starts or should start: in FeatureMissesItsStartField, FEATURE
// takes columns 1 to 7, draw 9 to 12, acme 14 to 17, 1.0 19 to 21, 1-jan-2030 23 to 32 and the
// count 34, so HOSTID= at 36 stands where the start field belongs.
TEST_P(MalformedLines, GiveTheirExactFindings)
{
    // Compares whole vectors through the operator== above; on a mismatch each finding is printed
    // through PrintTo in the checker's own words.
    EXPECT_EQ(Check(GetParam().text), GetParam().findings);
}

// Columns count bytes that may lie past the last word: in FeatureEndsEarly column 18 is the CR
// where the version should begin, and in NulByte column 11 is the NUL itself. The true that ends
// some rows is lostByRead, which these rows pair with lines or values that no entry gives back.
INSTANTIATE_TEST_SUITE_P(Checker, MalformedLines,
    ::testing::Values(
        // Lines that do not parse.
        MalformedCase { "UnknownLineWord",
            "INCREMENT draw acme 1.0 1-jan-2030 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 1, std::nullopt,
                "unknown line word \"INCREMENT\"; expected SERVER, DAEMON or FEATURE" } } },
        MalformedCase { "LowerCaseLineWord",
            "feature draw acme 1.0 1-jan-2030 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 1, std::nullopt,
                "unknown line word \"feature\"; expected SERVER, DAEMON or FEATURE" } } },
        MalformedCase { "FeatureMissesItsStartField",
            "FEATURE draw acme 1.0 1-jan-2030 0 HOSTID=DEMO \r\n",
            { { E, 1, 36, F::kStartDate, "expected the start date here" } } },
        MalformedCase { "FeatureEndsEarly", "FEATURE draw acme\r\n",
            { { E, 1, 18, F::kVersion, "expected the version here" } } },
        MalformedCase { "StartFieldIsNeitherZeroNorStart",
            "FEATURE draw acme 1.0 1-jan-2030 0 1-jan-2028 HOSTID=DEMO \r\n",
            { { E, 1, 36, F::kStartDate,
                "expected 0 or start: and a date, not \"1-jan-2028\"" } } },
        MalformedCase { "ServerWithoutHostId", "SERVER lic1\r\n",
            { { E, 1, 12, F::kServerHostId, "expected the server host id here" } } },
        MalformedCase { "SpxWithoutTcp", "SERVER lic1 80a1 SPX:01:02\r\n",
            { { E, 1, 27, F::kPort, "expected TCP: and the port after the SPX address" } } },
        MalformedCase { "WordAfterTheSharing",
            kServer + "FEATURE draw acme 1.0 1-jan-2030 5 0 DUP_GROUP=U extra\r\n",
            { { E, 3, 50, std::nullopt,
                "unexpected \"extra\"; expected DUP_GROUP=, HOSTID= or VENDOR_STRING= here" } } },
        MalformedCase { "VendorStringNeverCloses",
            "FEATURE draw acme 1.0 1-jan-2030 0 0 HOSTID=DEMO VENDOR_STRING=\"open\r\n",
            { { E, 1, 69, F::kVendorInfo, "the vendor string has no closing double quote" } } },
        // The builder refuses both inside a field.
        MalformedCase { "NulByte",
            std::string("FEATURE dr") + '\0' + "aw acme 1.0 1-jan-2030 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 11, std::nullopt,
                "a NUL byte; a licence server may read the line only up to it" } } },
        MalformedCase { "CrThatEndsNoLine",
            "FEATURE dr\raw acme 1.0 1-jan-2030 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 11, std::nullopt,
                "a CR that ends no line; a licence server may read it as a line end" } } },
        // A field that holds a blank shifts the words after it.
        MalformedCase { "FeatureNameHoldsABlank",
            kServer + "FEATURE two words acme 1.000 1-jan-2030 5 0  \r\n",
            { { E, 3, 9, F::kFeature,
                "the feature name \"two words\" holds a blank; a licence server would read "
                "\"words\" as the vendor name" } } },
        MalformedCase { "VendorNameHoldsABlank",
            "SERVER lic1 80a1 27000\r\nDAEMON Acme Ltd \r\n"
            "FEATURE draw Acme Ltd 1.000 1-jan-2030 5 0  \r\n",
            { { E, 3, 14, F::kVendorName,
                "the vendor name \"Acme Ltd\" holds a blank; a licence server would read \"Ltd\" "
                "as the version" } } },
        MalformedCase { "VersionHoldsABlank",
            kServer + "FEATURE draw acme version 2 1-jan-2030 5 0  \r\n",
            { { E, 3, 19, F::kVersion,
                "the version \"version 2\" holds a blank; a licence server would read \"2\" as "
                "the expiration date" } } },
        MalformedCase { "CountHoldsABlank",
            kServer + "FEATURE draw acme 1.0 1-jan-2030 1 0 0  \r\n",
            { { E, 3, 38, std::nullopt,
                "a field holds a blank: the FEATURE line has 7 words before its options where 6 "
                "are expected" } } },
        MalformedCase { "HostIdHoldsABlank",
            "FEATURE draw acme 1.0 1-jan-2030 0 0 HOSTID=my host \r\n",
            { { E, 1, 45, F::kHostId,
                "the host id \"my host\" holds a blank; a licence server would read only \"my\" "
                "as the host id" } } },
        MalformedCase { "ServerFieldHoldsABlank", "SERVER lic 1 80a1 27000\r\n",
            { { E, 1, 12, std::nullopt,
                "the server name or host id holds a blank: the SERVER line has 4 words where 3 "
                "are expected" } } },
        MalformedCase { "DaemonPathHoldsABlank", "DAEMON acme /opt/my daemons/acmed\r\n",
            { { E, 1, 13, std::nullopt,
                "the vendor name or daemon path holds a blank: the DAEMON line has 3 words "
                "where 2 are expected" } } },
        MalformedCase { "TabSplitsAFieldToo",
            kServer + "FEATURE two\twords acme 1.000 1-jan-2030 5 0  \r\n",
            { { E, 3, 9, F::kFeature,
                "the feature name \"two\\twords\" holds a blank; a licence server would read "
                "\"words\" as the vendor name" } } },
        // An empty field written as a word: two blanks in a row.
        MalformedCase { "EmptyVersion", "FEATURE draw acme  1-jan-2030 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 19, F::kVersion,
                "the version is empty, so the line has two blanks in a row; a licence server "
                "would read \"1-jan-2030\" as the version" } } },
        MalformedCase { "EmptyVendorOnTheDaemonLine", "DAEMON  /opt/acmed\r\n",
            { { E, 1, 8, F::kVendorName,
                "the vendor name is empty, so the line has two blanks in a row; a licence "
                "server would read \"/opt/acmed\" as the vendor name" } } },
        MalformedCase { "EmptyHostId", "FEATURE draw acme 1.0 1-jan-2030 0 0 HOSTID= \r\n",
            { { E, 1, 45, F::kHostId, "the host id is empty" } } },
        // The values of the fields.
        MalformedCase { "QuoteInsideTheVendorString",
            "FEATURE draw acme 1.0 1-jan-2030 0 0 HOSTID=DEMO VENDOR_STRING=\"say \"hi\"\" \r\n",
            { { E, 1, 69, F::kVendorInfo,
                "the vendor string holds a double quote; a licence server would end it "
                "there" } } },
        MalformedCase { "ExpirationFailsTheDateTest",
            "FEATURE draw acme 1.0 2026-12-31 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 23, F::kExpiration,
                "the expiration date \"2026-12-31\" is not a date of the form dd-mmm-yyyy, such "
                "as 31-dec-2027" } } },
        MalformedCase { "StartDateFailsTheDateTest",
            "FEATURE draw acme 1.0 1-jan-2030 0 start:32-jan-2028 HOSTID=DEMO \r\n",
            { { E, 1, 42, F::kStartDate,
                "the start date \"32-jan-2028\" is not a date of the form dd-mmm-yyyy, such as "
                "31-dec-2027" } } },
        MalformedCase { "CountIsNoNumber", kServer + "FEATURE draw acme 1.0 1-jan-2030 abc 0  \r\n",
            { { E, 3, 34, F::kCount,
                "the number of licences \"abc\" is not a whole number above 0" } } },
        MalformedCase { "CountOfZeroOnAFloatingEntry",
            kServer + "FEATURE draw acme 1.0 1-jan-2030 0 0  \r\n",
            { { E, 3, 34, F::kCount,
                "the number of licences \"0\" is not a whole number above 0" } } },
        MalformedCase { "PortIsNoNumber", "SERVER lic1 80a1 notaport\r\n",
            { { E, 1, 18, F::kPort, "the port \"notaport\" is not a number from 1 to 65535" } } },
        MalformedCase { "PortAboveTheLast", "SERVER lic1 80a1 SPX:01:02 TCP:65536\r\n",
            { { E, 1, 32, F::kPort, "the port \"65536\" is not a number from 1 to 65535" } } },
        MalformedCase { "UnknownSharing",
            kServer + "FEATURE draw acme 1.0 1-jan-2030 5 0 DUP_GROUP=USER  \r\n",
            { { E, 3, 38, F::kSharing,
                "the sharing text \"DUP_GROUP=USER\" is none of DUP_GROUP=U, DUP_GROUP=H, "
                "DUP_GROUP=UH and DUP_GROUP=SITE" } } },
        // How the lines stand to each other.
        MalformedCase { "FloatingEntryWithoutServer", "FEATURE draw acme 1.0 1-jan-2030 5 0  \r\n",
            { { E, 1, 1, std::nullopt,
                "a floating FEATURE line (no HOSTID=) with no SERVER line before it" } } },
        MalformedCase { "FloatingEntryWithoutDaemon",
            "SERVER lic1 80a1 27000\r\nFEATURE draw acme 1.0 1-jan-2030 5 0  \r\n",
            { { E, 2, 1, std::nullopt,
                "a floating FEATURE line (no HOSTID=) with no DAEMON line before it" } } },
        MalformedCase { "SecondServerLine", kServer + kFloatingEntry + "SERVER lic2 80a2 27001\r\n",
            { { E, 4, 1, std::nullopt,
                "a second SERVER line; line 1 holds the server of this file" } } },
        // Server lines in an order the builder never writes: a licence server
        // may take them, but no entry gives them back.
        MalformedCase { "ServerLinesServeNothing",
            "SERVER lic1 80a1 SPX:0001:02 TCP:27000\r\nDAEMON a TCP:cmP_GROUP=SITE\r\n",
            { { W, 2, 1, std::nullopt,
                "a DAEMON line with no floating FEATURE line (no HOSTID=) directly after it",
                true } } },
        MalformedCase { "NodeLockedEntryAfterTheServerLines",
            kServer + kNodeLockedEntry + kFloatingEntry,
            { { W, 2, 1, std::nullopt,
                "a DAEMON line with no floating FEATURE line (no HOSTID=) directly after it",
                true } } },
        MalformedCase { "ServerWithoutDaemon",
            "SERVER lic1 80a1 27000\r\n# no daemon\r\n" + kNodeLockedEntry,
            { { W, 1, 1, std::nullopt, "a SERVER line with no DAEMON line directly after it",
                true } } },
        MalformedCase { "DaemonBeforeServer",
            "DAEMON acme /opt/acmed\r\nSERVER lic1 80a1 27000\r\n" + kFloatingEntry,
            { { W, 1, 1, std::nullopt, "a DAEMON line with no SERVER line directly before it",
                  true },
                { W, 2, 1, std::nullopt, "a SERVER line with no DAEMON line directly after it",
                    true } } },
        MalformedCase { "SecondDaemonLine",
            kServer + kFloatingEntry + "DAEMON tools /opt/toolsd\r\n"
                + "FEATURE saw tools 1.0 1-jan-2030 5 0  \r\n",
            { { W, 4, 1, std::nullopt, "a DAEMON line with no SERVER line directly before it",
                true } } },
        MalformedCase { "DaemonForAnotherVendor",
            kServer + "FEATURE draw tools 1.0 1-jan-2027 5 0  \r\n",
            { { W, 3, 14, F::kVendorName,
                  "the vendor name \"tools\" differs from \"acme\" on the DAEMON line (line 2)",
                  true },
                { W, 3, 24, F::kExpiration,
                    "the expiration date \"1-jan-2027\" is already past" } } },
        // What the builder writes on every entry with HOSTID=.
        MalformedCase { "CountIsNoNumberOnANodeLockedEntry",
            "FEATURE draw acme 1.0 1-jan-2030 fe!t 0 HOSTID=DE000 \r\n",
            { { E, 1, 34, F::kCount,
                "the number of licences \"fe!t\" is neither 0 nor a whole number above 0",
                true } } },
        MalformedCase { "CountOnADemoEntry",
            "FEATURE draw acme 1.0 1-jan-2030 5 0 HOSTID=DEMO \r\n",
            { { W, 1, 34, F::kCount,
                "the number of licences \"5\" is not 0, as on every entry with HOSTID= that this "
                "program writes",
                true } } },
        MalformedCase { "SharingOnANodeLockedEntry",
            "FEATURE draw acme 1.0 1-jan-2030 0 0 DUP_GROUP=U HOSTID=0a1b \r\n",
            { { W, 1, 38, F::kSharing,
                "the sharing text \"DUP_GROUP=U\" stands on an entry with HOSTID=; this program "
                "writes it only on floating entries",
                true } } },
        // Dates that are no dates: a licence server cannot read them as meant.
        MalformedCase { "DayTheMonthDoesNotHave",
            "FEATURE draw acme 1.0 31-feb-2028 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 23, F::kExpiration,
                "the expiration date \"31-feb-2028\" is no date: that month has 29 days" } } },
        MalformedCase { "NoSuchMonth",
            "FEATURE draw acme 1.0 1-jan-2030 0 start:12-xyz-2027 HOSTID=DEMO \r\n",
            { { E, 1, 42, F::kStartDate,
                "the start date \"12-xyz-2027\" is no date: \"xyz\" is not a month" } } },
        MalformedCase { "YearZeroIsNoPermanentMarker",
            "FEATURE draw acme 1.0 15-mar-00 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 23, F::kExpiration,
                "the expiration date \"15-mar-00\" has an all-zero year: year 0 is read as a "
                "permanent licence; write a real year or use --permanent" } } },
        MalformedCase { "ExpiresBeforeItStarts",
            "FEATURE draw acme 1.0 1-jan-2030 0 start:2-jan-2030 HOSTID=DEMO \r\n",
            { { E, 1, 23, F::kExpiration,
                "the expiration date \"1-jan-2030\" is before the start date \"2-jan-2030\"" } } },
        MalformedCase { "CountBeyondThirtyTwoBits",
            kServer + "FEATURE draw acme 1.0 1-jan-2030 2147483648 0  \r\n",
            { { E, 3, 34, F::kCount,
                "the number of licences \"2147483648\" is more than a licence server can count: "
                "the largest number of licences is 2147483647" } } },
        // A field with a blank at its edge leaves two blanks in a row.
        MalformedCase { "FeatureNameEndsWithABlank",
            kServer + "FEATURE f1  acme 1.0 1-jan-2030 5 0  \r\n",
            { { E, 3, 12, std::nullopt,
                "two blanks in a row after the feature name; a field begins or ends with a blank "
                "there, and a licence server may read an empty field" } } },
        MalformedCase { "ServerHostIdBeginsWithABlank", "SERVER lic1  80a1 27000\r\n",
            { { E, 1, 13, std::nullopt,
                "two blanks in a row after the server name; a field begins or ends with a blank "
                "there, and a licence server may read an empty field" } } },
        MalformedCase { "DaemonPathBeginsWithABlank", "DAEMON acme  /opt/acmed\r\n",
            { { E, 1, 13, std::nullopt,
                "two blanks in a row after the vendor name; a field begins or ends with a blank "
                "there, and a licence server may read an empty field" } } },
        // Bytes no field may hold.
        MalformedCase { "EscapeInAField",
            "FEATURE dr\x1b[2Jaw acme 1.0 1-jan-2030 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 11, std::nullopt,
                "the control character \\x1b, which a licence server may read as the end of the "
                "line or of a field" } } },
        MalformedCase { "BytesThatAreNotUtf8InAField",
            "FEATURE caf\xe9 acme 1.0 1-jan-2030 0 0 HOSTID=DEMO \r\n",
            { { E, 1, 12, std::nullopt, "a byte that is not UTF-8" } } },
        // Warnings.
        MalformedCase { "UnknownVendor", "FEATURE draw unknown 1.0 1-jan-2030 0 0 HOSTID=DEMO \r\n",
            { { W, 1, 14, F::kVendorName,
                "the vendor name \"unknown\" is what is written when no vendor name was stored, "
                "never a vendor's real name; set it with `pellam-cli settings set \"Vendor Name\" "
                "NAME` and make the licence again" } } },
        MalformedCase { "AlreadyPast", "FEATURE draw acme 1.0 14-jun-2027 0 0 HOSTID=DEMO \r\n",
            { { W, 1, 23, F::kExpiration,
                "the expiration date \"14-jun-2027\" is already past" } } },
        MalformedCase { "TwoDigitYear", "FEATURE draw acme 1.0 1-jan-30 0 0 HOSTID=DEMO \r\n",
            { { W, 1, 23, F::kExpiration,
                "the expiration date \"1-jan-30\" has a two-digit year; a licence server may "
                "read it in another century than meant" } } },
        MalformedCase { "EmptyPortAndDaemonPath",
            "SERVER lic1 80a1 \r\nDAEMON acme \r\n" + kFloatingEntry,
            { { W, 1, 17, F::kPort, "the port is empty" },
                { W, 2, 12, F::kDaemonPath, "the daemon path is empty" } } },
        MalformedCase { "MixedLineEnds", "# made by hand\r\n# edited\n# again\n",
            { { W, 2, 9, std::nullopt,
                "mixed line ends: this line ends in LF, line 1 in CR LF" } } },
        MalformedCase { "NoLineEndAtTheEnd", "# one\r\n# two",
            { { W, 2, 6, std::nullopt, "no line end at the end of the file" } } },
        MalformedCase { "BytesThatAreNotUtf8InAComment", "# caf\xe9 and caf\xc3\xa9\x1b\r\n",
            { { W, 1, 6, std::nullopt, "a byte that is not UTF-8" } } }),
    [](const auto& test) { return std::string(test.param.name); });

// What the builder writes, hand-made comments and blank lines check clean.
TEST(Checker, BuilderSyntaxChecksClean)
{
    // Mixes builder output with hand-made lines: a comment, a blank line, node-locked entries
    // before the server lines, the permanent date 1-jan-0 (while 15-mar-00 in
    // YearZeroIsNoPermanentMarker is an error), the leap day 29-feb-2028, HOSTID=ANY, and a
    // comment between DAEMON and the first floating entry, which does not count against the DAEMON
    // line being followed directly by one.
    const std::string text = "# issued to Example Ltd\r\n"
                             "\r\n"
                             "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n"
                             "SERVER lic1 80a1 SPX:01:02 TCP:27000\r\n"
                             "DAEMON acme /opt/acmed\r\n"
                             "# the server's first entry\r\n"
                             "FEATURE paint acme 2.1 31-dec-2030 10 start:1-jan-2028 DUP_GROUP=UH  "
                             "VENDOR_STRING=\"Example Ltd, 10 seats\" \r\n"
                             "FEATURE view acme 2.1 29-feb-2028 3 0  \r\n"
                             "FEATURE cut acme 1.000 1-jan-2031 0 0 HOSTID=ANY \r\n"
                             "FEATURE glue acme 1.000 1-jan-0 0 0 HOSTID=0a1b2c \r\n";
    // Compared with an empty vector rather than checked with empty(), so a stray finding is
    // printed in full when the test fails.
    EXPECT_EQ(Check(text), std::vector<Finding>());
}

// Each finding on a line of its own, in the order of the lines and, within a
// line, of the columns.
TEST(Checker, FindingsFollowLinesAndColumns)
{
    const std::string text = "FEATURE draw acme 1.0 31-feb-2027 0 start:1/1/27 HOSTID=DEMO \n"
                             "FEATURE draw acme 1.0 1-jan-2020 0 0 HOSTID=D\xe9MO\r\n";
    const std::vector<Finding> findings = Check(text);
    ASSERT_EQ(findings.size(), 5u);
    // FEATURE, draw, acme and 1.0 with their blanks fill columns 1 to 22, so the expiration starts
    // at 23.
    EXPECT_EQ(findings[0].column, 23u); // 31-feb-2027, no date
    // After 31-feb-2027 in columns 23 to 33, the count 0 at 35 and start: in 37 to 42, the finding
    // points at the date itself, at 43, not at start:.
    EXPECT_EQ(findings[1].column, 43u); // 1/1/27 fails the date test
    EXPECT_EQ(findings[2].line, 2u);
    EXPECT_EQ(findings[2].column, 23u); // 1-jan-2020 is past
    // The count and start fields put HOSTID= in columns 38 to 44 and D at 45, so the Latin-1 byte
    // stands at 46.
    EXPECT_EQ(findings[3].column, 46u); // the Latin-1 byte
    EXPECT_EQ(findings[4].text, "mixed line ends: this line ends in CR LF, line 1 in LF");
}

// The entries come back with the fields the builder took, the floating ones
// with the server of the file.
TEST(Checker, EntriesCarryTheirFields)
{
    // Two entries: paint has no HOSTID=, so it is floating and takes the SERVER and DAEMON fields;
    // glue carries HOSTID= and takes none of them.
    const std::string text = "SERVER lic1 80a1 SPX:01:02 TCP:27000\r\n"
                             "DAEMON acme /opt/acmed\r\n"
                             "FEATURE paint acme 2.1 31-dec-2030 10 start:1-jan-2028 DUP_GROUP=UH  "
                             "VENDOR_STRING=\"a b\" \r\n"
                             "FEATURE glue acme 1.000 1-jan-0 0 0 HOSTID=0a1b2c \r\n";
    // ReadEntries also fails the test on any finding, so this text must check clean, the blank
    // inside the vendor string included.
    const std::vector<LicenseFields> entries = ReadEntries(text);
    ASSERT_EQ(entries.size(), 2u);
    const LicenseFields& paint = entries[0];
    EXPECT_EQ(paint.type, kFloating);
    EXPECT_EQ(paint.feature, "paint");
    EXPECT_EQ(paint.expiration, "31-dec-2030");
    EXPECT_EQ(paint.count, "10");
    // The start date comes back without its start: prefix.
    EXPECT_EQ(paint.startDate, "1-jan-2028");
    // The sharing text, by contrast, keeps its DUP_GROUP= prefix as written on the line.
    EXPECT_EQ(paint.sharing, "DUP_GROUP=UH");
    EXPECT_EQ(paint.serverName, "lic1");
    EXPECT_EQ(paint.serverHostId, "80a1");
    // The SPX address and port come back without their SPX: and TCP: prefixes.
    EXPECT_EQ(paint.spxAddress, "01:02");
    EXPECT_EQ(paint.port, "27000");
    // The daemon path comes from the DAEMON line, although the FEATURE line names only its vendor.
    EXPECT_EQ(paint.daemonPath, "/opt/acmed");
    // The vendor string comes back without its double quotes, its inner blank kept.
    EXPECT_EQ(paint.vendorInfo, "a b");
    const LicenseFields& glue = entries[1];
    EXPECT_EQ(glue.type, kNodeLocked);
    EXPECT_EQ(glue.hostId, "0a1b2c");
    // The permanent date 1-jan-0 reads back as no expiration at all.
    EXPECT_FALSE(glue.expiration.has_value());
    // A node-locked entry takes no server fields, so its server name stays empty.
    EXPECT_EQ(glue.serverName, "");
}

// Words are split at blanks and at tabs, whatever their lengths and
// wherever the separators fall.
TEST(Checker, SplitsWordsAtBlanksAndTabs)
{
    const std::string text = "FEATURE\tpaintbrushes\tacmecorporation 12.100.7\t31-dec-2030 0\t"
                             "start:1-jan-2028\tHOSTID=0a1b2c3d4e5f6a7b \r\n"
                             "FEATURE a b 1 1-jan-0 0 0 HOSTID=DEMO\r\n";
    const std::vector<LicenseFields> entries = ReadEntries(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].feature, "paintbrushes");
    EXPECT_EQ(entries[0].vendorName, "acmecorporation");
    EXPECT_EQ(entries[0].version, "12.100.7");
    EXPECT_EQ(entries[0].expiration, "31-dec-2030");
    // start: is taken off even when a tab, not a blank, comes before it.
    EXPECT_EQ(entries[0].startDate, "1-jan-2028");
    // A sixteen-digit host id comes back whole.
    EXPECT_EQ(entries[0].hostId, "0a1b2c3d4e5f6a7b");
    // One-byte fields split as well as long ones: a, b and 1 land in feature, vendor and version.
    EXPECT_EQ(entries[1].feature, "a");
    EXPECT_EQ(entries[1].vendorName, "b");
    EXPECT_EQ(entries[1].version, "1");
}

// Lines are scanned for UTF-8 several bytes at a time: a bad byte is found at
// every offset, and a well-formed character at any offset passes.
TEST(Checker, FindsBadUtf8AtEveryOffset)
{
    // Moves one byte through each position of a 22-byte comment line: before holds # and at
    // letters and after holds 20 - at, so the byte always stands at column at + 2, column 2 when
    // at is 0.
    for (std::size_t at = 0; at <= 20; ++at) {
        const std::string before = "#" + std::string(at, 'a'), after(20 - at, 'b');
        // In a comment a byte that is not UTF-8 is only a warning, while in a FEATURE field it is
        // an error.
        const std::vector<Finding> bad
            = { { W, 1, at + 2, std::nullopt, "a byte that is not UTF-8" } };
        EXPECT_EQ(Check(before + "\xff" + after + "\r\n"), bad) << "at " << at;
        // A lone lead byte followed by b, or by the CR when at is 20, counts as bad as 0xff and is
        // found at its own column.
        EXPECT_EQ(Check(before + "\xc3" + after + "\r\n"), bad) << "at " << at;
        // The same lead byte with its continuation byte forms one well-formed character and passes
        // at each position, the last included, where it ends just before the CR LF.
        EXPECT_TRUE(Check(before + "\xc3\xa9" + after + "\r\n").empty()) << "at " << at;
    }
}

} // namespace
