// The checker's rules on one entry before `make` composes it.
#include "check/LicenseChecker.h"
#include "license/FieldRules.h"
#include "support/SampleFields.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

constexpr sys_days kToday = 2027y / June / 15d;

// A floating entry that writes its server lines and checks clean.
LicenseFields FloatingEntry()
{
    LicenseFields f = SampleFields(kFloating);
    f.port = "27000";
    f.daemonPath = "/opt/acmed";
    return f;
}

std::vector<Finding> CheckEntry(const LicenseFields& fields, bool writesServerLines = true)
{
    std::vector<Finding> findings;
    CheckEntryFields(
        fields, writesServerLines, kToday,
        [](EntryField field) { return std::string("<") + std::string(FieldKey(field)) + ">"; },
        findings);
    return findings;
}

// One field of FloatingEntry() set to `text`, and the one finding it gives.
struct EntryCase {
    const char* name;
    EntryField field;
    const char* text;
    Severity severity;
    const char* finding;
};

class EntryFindings : public ::testing::TestWithParam<EntryCase> { };

TEST_P(EntryFindings, NameTheField)
{
    const EntryCase& c = GetParam();
    LicenseFields fields = FloatingEntry();
    if (c.field == EntryField::kExpiration)
        fields.expiration = c.text;
    else
        fields.*LicenseFieldRowOf(c.field).text = c.text;
    const std::vector<Finding> findings = CheckEntry(fields);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].severity, c.severity);
    EXPECT_EQ(findings[0].field, c.field);
    EXPECT_EQ(findings[0].text, c.finding);
}

constexpr auto E = Severity::kError;
constexpr auto W = Severity::kWarning;
using F = EntryField;

INSTANTIATE_TEST_SUITE_P(Checker, EntryFindings,
    ::testing::Values(
        EntryCase { "FeatureWithABlank", F::kFeature, "two words", E,
            "<feature> holds a blank; a licence server would read \"words\" as the vendor "
            "name" },
        EntryCase { "VendorWithABlank", F::kVendorName, "Acme Ltd", E,
            "<vendorName> holds a blank; a licence server would read \"Ltd\" as the version" },
        EntryCase { "ServerHostIdWithABlank", F::kServerHostId, "80 a1", E,
            "<serverHostId> holds a blank; a licence server would read \"a1\" as the port" },
        EntryCase { "DaemonPathWithATab", F::kDaemonPath, "/opt/a\tb", E,
            "<daemonPath> holds a blank; a licence server would read only \"/opt/a\" as the "
            "daemon path" },
        EntryCase { "EmptyVersion", F::kVersion, "", E,
            "<version> is empty, so the line has two blanks in a row; a licence server would "
            "read \"31-dec-2027\" as the version" },
        EntryCase { "VersionOfBlanksAlone", F::kVersion, "  ", E,
            "<version> is empty, so the line has two blanks in a row; a licence server would "
            "read \"31-dec-2027\" as the version" },
        EntryCase { "HostNameOfBlanksAlone", F::kServerName, " ", E,
            "<serverName> holds only blanks; a licence server would not read it as a field" },
        EntryCase { "QuoteInVendorInfo", F::kVendorInfo, "say \"hi\"", E,
            "<vendorInfo> holds a double quote; a licence server would end the vendor string "
            "there" },
        EntryCase { "IsoDate", F::kExpiration, "2026-12-31", E,
            "<expiration> is not a date of the form dd-mmm-yyyy, such as 31-dec-2027" },
        EntryCase { "StartDateFailsTheTest", F::kStartDate, "tomorrow", E,
            "<startDate> is not a date of the form dd-mmm-yyyy, such as 31-dec-2027" },
        EntryCase {
            "CountIsNoNumber", F::kCount, "abc", E, "<count> is not a whole number above 0" },
        EntryCase {
            "PortIsNoNumber", F::kPort, "notaport", E, "<port> is not a number from 1 to 65535" },
        EntryCase { "EmptyPort", F::kPort, "", W, "<port> is empty" },
        EntryCase {
            "PastExpiration", F::kExpiration, "1-jan-2027", W, "<expiration> is already past" },
        EntryCase { "NoSuchDay", F::kExpiration, "31-apr-2030", E,
            "<expiration> is no date: that month has 30 days" },
        EntryCase { "NoSuchMonth", F::kExpiration, "31-foo-2028", E,
            "<expiration> is no date: \"foo\" is not a month" },
        EntryCase { "YearZero", F::kExpiration, "15-mar-00", E,
            "<expiration> has an all-zero year: year 0 is read as a permanent licence; write a "
            "real year or use --permanent" },
        EntryCase { "YearZeroInFourDigits", F::kExpiration, "31-feb-0000", E,
            "<expiration> has an all-zero year: year 0 is read as a permanent licence; write a "
            "real year or use --permanent" },
        EntryCase { "StartDateInYearZero", F::kStartDate, "1-jan-0", E,
            "<startDate> has an all-zero year: write a real year" },
        EntryCase { "CountBeyondThirtyTwoBits", F::kCount, "2147483648", E,
            "<count> is more than a licence server can count: the largest number of licences is "
            "2147483647" },
        EntryCase { "CountOfTwentyDigits", F::kCount, "99999999999999999999", E,
            "<count> is more than a licence server can count: the largest number of licences is "
            "2147483647" },
        // A blank at either edge of a field gives the line two blanks in a
        // row.
        EntryCase { "FeatureEndsWithABlank", F::kFeature, "f1 ", E,
            "<feature> ends with a blank; the line would have two blanks in a row there, which a "
            "licence server may read as an empty field" },
        EntryCase { "HostIdBeginsWithATab", F::kServerHostId, "\t80a1", E,
            "<serverHostId> begins with a blank; the line would have two blanks in a row there, "
            "which a licence server may read as an empty field" },
        // Bytes no field may hold, named in their escaped form.
        EntryCase { "EscapeInTheFeature", F::kFeature, "dr\x1b]0;x\x07aw", E,
            "<feature> holds the control character \\x1b, which a licence server may read as "
            "the end of the line or of a field" },
        EntryCase { "DelInTheSpxAddress", F::kSpxAddress,
            "01\x7f"
            "02",
            E,
            "<spxAddress> holds the control character \\x7f, which a licence server may read "
            "as the end of the line or of a field" },
        EntryCase { "VerticalTabInTheVendorString", F::kVendorInfo, "a\vb", E,
            "<vendorInfo> holds the control character \\x0b, which a licence server may read as "
            "the end of the line or of a field" },
        EntryCase { "Latin1ByteInTheVendor", F::kVendorName, "caf\xe9", E,
            "<vendorName> holds a byte that is not UTF-8 (\\xe9)" }),
    [](const auto& test) { return std::string(test.param.name); });

// The server lines' fields count only in the entry that writes them, and
// the count only in a floating entry.
TEST(EntryCheck, FieldsThatAreNotWrittenAreNotChecked)
{
    LicenseFields later = FloatingEntry();
    later.port = "notaport";
    later.serverName = "two words";
    later.daemonPath = "";
    EXPECT_TRUE(CheckEntry(later, false).empty());

    LicenseFields demo = FloatingEntry();
    demo.type = kDemo;
    demo.count = "abc";
    demo.startDate = "TODAY";
    demo.expiration.reset();
    EXPECT_TRUE(CheckEntry(demo).empty());
}

// The count's largest value still passes; the vendor name every entry gets
// while none is stored is a warning in words of its own.
TEST(EntryCheck, LargestCountPassesAndUnknownVendorWarns)
{
    LicenseFields fields = FloatingEntry();
    fields.count = "0002147483647";
    EXPECT_TRUE(CheckEntry(fields).empty());

    fields.vendorName = "unknown";
    const std::vector<Finding> findings = CheckEntry(fields);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].severity, W);
    EXPECT_EQ(findings[0].field, F::kVendorName);
    EXPECT_EQ(findings[0].text,
        "no vendor name stored: set it with `pellam-cli settings set \"Vendor Name\" NAME`");
}

// IsPlainWord is how the field rules pass most texts without a finding: for
// texts of ASCII and stray bytes it must say yes exactly where the text is one
// word with no byte that no field may hold, whatever the byte and its place in
// a text shorter or longer than a block.
TEST(IsPlainWord, AgreesWithTheWordRules)
{
    for (std::size_t size = 1; size <= 20; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const char byte : { 'a', '~', ' ', '\t', '\x1f', '\x7f', '\x80', '\xff', '\0' }) {
                std::string text(size, 'a');
                text[at] = byte;
                const bool oneCleanWord = FindForbiddenByte(text) == std::string_view::npos
                    && CountWordsUpToTwo(text) == 1 && !IsBlankChar(text.front())
                    && !IsBlankChar(text.back());
                EXPECT_EQ(IsPlainWord(text), oneCleanWord)
                    << size << " bytes, " << int(static_cast<unsigned char>(byte)) << " at " << at;
            }
        }
    }
    EXPECT_FALSE(IsPlainWord(""));
    // Beyond ASCII the full rules decide: a word of UTF-8 is no plain word.
    EXPECT_FALSE(IsPlainWord("Grüße"));
}

} // namespace
