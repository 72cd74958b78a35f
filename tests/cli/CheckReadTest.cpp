// pellam-cli check and read end to end: real files, exact streams and exit
// statuses, and the round trip from make through read back to make.
#include "check/LicenseChecker.h"
#include "cli/Cli.h"
#include "form/StoredForm.h"
#include "settings/HiveRegistry.h"
#include "support/FileBytes.h"
#include "support/RunPellamCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh directory, with no stored settings.
class CheckReadTest : public ::testing::Test {
protected:
    // The third argument 1 makes setenv overwrite any value already set, so the settings that each
    // pellam-cli run stores or reads are placed under this test's fresh temporary directory. That
    // is how every test starts with no stored settings.
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", m_temp.Path().c_str(), 1); }

    // Declared before m_current because members are built in declaration order, and m_current is
    // built from this directory's path.
    CTempDir m_temp;
    // The relative names the tests use, such as "bad.lic" for WriteBytes, and the same names
    // passed to pellam-cli, are meant to resolve in the temporary directory this is built from.
    CCurrentDir m_current { m_temp.Path() };
};

// Files written by make, once from JSON entries and once from flags alone, must give check neither
// an error nor a warning.
TEST_F(CheckReadTest, FilesThatMakeWritesCheckClean)
{
    // With a vendor name stored, the flag-built b.lic gets a real vendor. Without one, make writes
    // "unknown" and warns, as MakeWarnsAndWrites shows.
    ASSERT_EQ(RunPellamCli({ "settings", "set", "Vendor Name", "acme" }).status, 0);
    const std::string entries
        = "{\"feature\":\"draw\",\"type\":\"floating\",\"count\":\"10\",\"serverName\":\"lic1\","
          "\"serverHostId\":\"80a1\",\"port\":\"27000\",\"spxAddress\":\"01:02\","
          "\"daemonPath\":\"/opt/acmed\",\"vendorName\":\"acme\",\"sharing\":\"User and Host\","
          "\"expiration\":\"31-dec-2099\",\"startDate\":\"1-jan-2027\","
          "\"vendorInfo\":\"Example Ltd, 10 seats\"}\n"
          "{\"feature\":\"view\",\"type\":\"floating\",\"count\":\"3\",\"vendorName\":\"acme\"}\n"
          "{\"feature\":\"cut\",\"type\":\"demo\",\"startDate\":\"today\"}\n"
          "{\"feature\":\"glue\",\"type\":\"node-locked\",\"hostId\":\"0a1b\","
          "\"expiration\":\"29-feb-2096\"}\n"
          "{\"feature\":\"caf\\u00e9\",\"type\":\"run-anywhere\"}\n";
    // "--input -" reads the entries from the text passed as standard input, one JSON object per
    // line, and "-o" names the file to write.
    const CliRun made = RunPellamCli({ "make", "--input", "-", "-o", "a.lic" }, entries);
    ASSERT_EQ(made.status, 0) << made.err;
    // No --type is given, so make uses its default type; MakeWarnsAndWrites shows that default
    // writes HOSTID=DEMO.
    ASSERT_EQ(RunPellamCli({ "make", "--feature", "one", "--permanent", "-o", "b.lic" }).status, 0);

    // check takes several files and ends with one summary line across all of them, using plural
    // "files" here.
    const CliRun checked = RunPellamCli({ "check", "a.lic", "b.lic" });
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out, "0 errors, 0 warnings in 2 files\n");
    EXPECT_EQ(checked.err, "");
}

TEST_F(CheckReadTest, CheckPrintsEachFindingThenASummary)
{
    WriteBytes("bad.lic",
        "FEATURE two words acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n"
        "FEATURE draw acme 1.000 1-jan-30 0 0 HOSTID=DEMO \r\n");
    // Any error makes the exit status 1; each finding is printed as file:line:column, then a
    // summary.
    const CliRun run = RunPellamCli({ "check", "bad.lic" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
        "bad.lic:1:9: error: the feature name \"two words\" holds a blank; a licence server "
        "would read \"words\" as the vendor name\n"
        "bad.lic:2:25: warning: the expiration date \"1-jan-30\" has a two-digit year; a licence "
        "server may read it in another century than meant\n"
        "1 error, 1 warning in 1 file\n");

    // With --json, each finding is one JSON object on its own line, with its quotes escaped, and
    // no summary line follows.
    const CliRun json = RunPellamCli({ "check", "--json", "bad.lic" });
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out,
        "{\"file\":\"bad.lic\",\"line\":1,\"column\":9,\"severity\":\"error\","
        "\"field\":\"feature\",\"text\":\"the feature name \\\"two words\\\" holds a blank; a "
        "licence server would read \\\"words\\\" as the vendor name\"}\n"
        "{\"file\":\"bad.lic\",\"line\":2,\"column\":25,\"severity\":\"warning\","
        "\"field\":\"expiration\",\"text\":\"the expiration date \\\"1-jan-30\\\" has a two-digit "
        "year; a licence server may read it in another century than meant\"}\n");
}

// A file with only warnings still exits 0.
TEST_F(CheckReadTest, WarningsAloneExitZero)
{
    // The text has no line end. Counting "FEATURE " (8), "draw " (13), "acme " (18), "1.000 "
    // (24), "1-jan-2001 " (35), "0 0 " (39) and "HOSTID=DEMO " (51), the line is 51 bytes long. So
    // the missing line end is reported at column 52, one past the last byte.
    WriteBytes("old.lic", "FEATURE draw acme 1.000 1-jan-2001 0 0 HOSTID=DEMO ");
    const CliRun run = RunPellamCli({ "check", "old.lic" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
        "old.lic:1:25: warning: the expiration date \"1-jan-2001\" is already past\n"
        "old.lic:1:52: warning: no line end at the end of the file\n"
        "0 errors, 2 warnings in 1 file\n");
}

// Files that cannot be read are named on standard error in argument order, and the readable files
// between them are still checked.
TEST_F(CheckReadTest, UnreadableFileExitsTwoAfterCheckingTheOthers)
{
    WriteBytes("bad.lic", "INCREMENT\r\n");
    fs::create_directory("dir.lic");
    const CliRun run = RunPellamCli({ "check", "missing.lic", "bad.lic", "dir.lic" });
    // Status 2 for unreadable files takes precedence over the 1 that bad.lic's error would give.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
        "pellam-cli: cannot read \"missing.lic\": No such file or directory\n"
        "pellam-cli: cannot read \"dir.lic\": Is a directory\n");
    // The summary counts only the file that was read, then adds how many could not be.
    EXPECT_EQ(run.out,
        "bad.lic:1:1: error: unknown line word \"INCREMENT\"; expected SERVER, DAEMON or FEATURE\n"
        "1 error, 0 warnings in 1 file; 2 files could not be read\n");
}

// The name "-" reads standard input, which findings call "<stdin>".
TEST_F(CheckReadTest, CheckReadsStandardInput)
{
    // "SERVER lic1 80a1 " is 17 bytes, so the port "0" sits at column 18, and 0 lies outside 1 to
    // 65535.
    const CliRun run = RunPellamCli({ "check", "-" }, "SERVER lic1 80a1 0\r\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
        "<stdin>:1:18: error: the port \"0\" is not a number from 1 to 65535\n"
        "1 error, 0 warnings in 1 file\n");
}

// The name becomes the suffix of the test's name, the text becomes the file, and the expected text
// must match standard error exactly.
struct ReadRefusalCase {
    const char* name;
    std::string text;
    std::string err;
};

// Deriving from CheckReadTest gives each case its own fresh directory and empty settings.
class ReadRefusals : public CheckReadTest,
                     public ::testing::WithParamInterface<ReadRefusalCase> { };

// read writes no entry at all from a file that its entries would not give
// back: one with errors, bytes that JSON cannot carry, or server lines that
// no entry writes again.
TEST_P(ReadRefusals, PrintTheFindingsAndNoEntry)
{
    // Every case writes the same file name, and each case runs in a new fixture, so no case sees
    // another's file.
    WriteBytes("bad.lic", GetParam().text);
    const CliRun run = RunPellamCli({ "read", "bad.lic" });
    EXPECT_EQ(run.status, 1);
    // Nothing goes to standard output, not even the entries before the offending line; findings
    // and the refusal go to standard error.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(CheckRead, ReadRefusals,
    ::testing::Values(
        ReadRefusalCase { "Errors",
            "FEATURE ok acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n"
            "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=DEMO VENDOR_STRING=\"a\"b\" \r\n",
            "bad.lic:2:65: error: the vendor string holds a double quote; a licence server would "
            "end it there\n"
            "pellam-cli: bad.lic has errors; nothing was read\n" },
        ReadRefusalCase { "BytesThatJsonCannotCarry",
            "FEATURE caf\xe9 acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n",
            "bad.lic:1:12: error: a byte that is not UTF-8\n"
            "pellam-cli: bad.lic has errors; nothing was read\n" },
        // Entries give back neither a comment nor two blanks in a row.
        ReadRefusalCase { "CommentLines",
            "# issued to Example Ltd\r\nFEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n"
            "  # renewed\r\n",
            "pellam-cli: bad.lic has comment lines (lines 1 and 3), which its entries cannot give "
            "back; nothing was read\n" },
        ReadRefusalCase { "ManyCommentLines",
            std::string(12, '#') + "\n" +
                [] {
                    std::string text;
                    for (int i = 0; i < 12; ++i)
                        text += "# " + std::to_string(i) + "\n";
                    return text;
                }(),
            "pellam-cli: bad.lic has comment lines (lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 3 "
            "more), which its entries cannot give back; nothing was read\n" },
        ReadRefusalCase { "FieldEndsWithABlank",
            "FEATURE f1  acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n",
            "bad.lic:1:12: error: two blanks in a row after the feature name; a field begins or "
            "ends with a blank there, and a licence server may read an empty field\n"
            "pellam-cli: bad.lic has errors; nothing was read\n" },
        // The entries of these would be written without the SERVER and
        // DAEMON lines, or with them elsewhere.
        ReadRefusalCase { "ServerLinesWithoutAnEntry",
            "SERVER lic1 80a1 SPX:0001:02 TCP:27000\r\nDAEMON a TCP:cmP_GROUP=SITE  \r\n",
            "bad.lic:2:1: warning: a DAEMON line with no floating FEATURE line (no HOSTID=) "
            "directly after it\n"
            "pellam-cli: bad.lic has lines that its entries cannot give back; nothing was read\n" },
        ReadRefusalCase { "NodeLockedEntryBeforeTheFloatingOne",
            "SERVER lic1 80a1 27000\r\nDAEMON acme \r\n"
            "FEATURE glue acme 1.000 1-jan-0 0 0 HOSTID=0a1b \r\n"
            "FEATURE draw acme 1.000 1-jan-0 5 0  \r\n",
            "bad.lic:2:1: warning: a DAEMON line with no floating FEATURE line (no HOSTID=) "
            "directly after it\n"
            "bad.lic:2:12: warning: the daemon path is empty\n"
            "pellam-cli: bad.lic has lines that its entries cannot give back; nothing was "
            "read\n" }),
    [](const auto& test) { return std::string(test.param.name); });

// A licence server reads a tab as a blank, so a file spaced by hand with one
// blank or tab between fields checks clean; read keeps its fields, and make
// writes them with its own spacing and line ends. (Two blanks in a row are
// an error: a field begins or ends with one.)
TEST_F(CheckReadTest, ReadThenMakeKeepsTheWordsOfAHandSpacedFile)
{
    // The SERVER fields are split by tabs and the DAEMON line ends in two blanks. The FEATURE
    // lines have no trailing blank, and every line ends in a bare LF.
    WriteBytes("hand.lic",
        "SERVER\tlic1\t80a1 27000\n"
        "DAEMON acme /opt/acmed  \n"
        "FEATURE draw acme 1.000 1-jan-0 5 0\n"
        "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=DEMO\n");
    const CliRun checked = RunPellamCli({ "check", "hand.lic" });
    EXPECT_EQ(checked.out, "0 errors, 0 warnings in 1 file\n");
    const CliRun read = RunPellamCli({ "read", "hand.lic" });
    ASSERT_EQ(read.status, 0) << read.err;
    // The JSON that read printed goes straight into make as standard input, and "-o -" writes the
    // result to standard output.
    const CliRun made = RunPellamCli({ "make", "--input", "-", "-o", "-" }, read.out);
    ASSERT_EQ(made.status, 0) << made.err;
    // make writes its own form: CR LF line ends, single blanks, and no trailing blanks after
    // DAEMON. It puts two blanks after a floating FEATURE line, which has no HOSTID=, and one
    // blank after HOSTID=DEMO.
    EXPECT_EQ(made.out,
        "SERVER lic1 80a1 27000\r\n"
        "DAEMON acme /opt/acmed\r\n"
        "FEATURE draw acme 1.000 1-jan-0 5 0  \r\n"
        "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
}

// The CSV header lists the same keys, in the same order, as the JSON form of read.
TEST_F(CheckReadTest, ReadCsvHasAHeaderOfTheJsonKeysAndQuotesAsRfc4180)
{
    // A run-anywhere line comes before the server lines here, and read still gives both entries in
    // file order.
    WriteBytes("a.lic",
        "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=ANY VENDOR_STRING=\"Example Ltd, 10 seats\" \r\n"
        "SERVER lic1 80a1 27000\r\n"
        "DAEMON acme /opt/acmed\r\n"
        "FEATURE draw acme 2.0 31-dec-2099 5 start:1-jan-2027 DUP_GROUP=U  \r\n");
    const CliRun run = RunPellamCli({ "read", "--csv", "a.lic" });
    EXPECT_EQ(run.status, 0) << run.err;
    // Absent fields are empty cells, and the permanent "1-jan-0" gives an empty expiration. Only
    // the cell with a comma is quoted, DUP_GROUP=U reads back as sharing "User", and rows end in
    // CR LF.
    EXPECT_EQ(run.out,
        "feature,expiration,count,serverName,serverHostId,type,hostId,version,startDate,sharing,"
        "port,spxAddress,vendorName,daemonPath,vendorInfo\r\n"
        "cut,,,,,run-anywhere,,1.000,,,,,acme,,\"Example Ltd, 10 seats\"\r\n"
        "draw,31-dec-2099,5,lic1,80a1,floating,,2.0,1-jan-2027,User,27000,,acme,/opt/acmed,\r\n");
}

// Random field blocks of every licence type, through make, read and make.
class RoundTrip {
public:
    // A fixed seed makes every run generate the same windows, so a failure repeats.
    explicit RoundTrip(unsigned seed)
        : m_random(seed)
    {
    }

    // A text without blanks, quotes or line breaks, JSON and CSV escapes
    // and a letter outside ASCII included.
    std::string Text()
    {
        // The pieces include the JSON escape "\\", the CSV separator ",", and a two-byte UTF-8
        // sequence. None of them is a blank, a quote or a control byte.
        static const std::vector<std::string> kPieces
            = { "a", "Z", "7", ".", "-", "_", "/", ":", ",", "\\", "\xc3\xa9", "x", "1", "q" };
        std::string text;
        // One to six pieces, so a text is never empty and is at most 12 bytes long.
        for (int n = Pick(1, 6); n > 0; --n)
            text += kPieces[std::size_t(Pick(0, int(kPieces.size()) - 1))];
        return text;
    }

    // A start date comes before every expiration Date() gives.
    std::string StartDate()
    {
        // Days stop at 28 so that every month is valid. The years 2020 to 2027 all lie below
        // Date()'s lowest year of 2028, so every start is earlier than every expiration.
        return std::to_string(Pick(1, 28)) + "-jan-" + std::to_string(Pick(2020, 2027));
    }

    std::string Date()
    {
        // The months are written in mixed case. The test later compares the expiration exactly, so
        // make must accept these spellings and read must give them back unchanged.
        static const char* kMonths[] = { "jan", "Feb", "MAR", "apr", "may", "jun", "jul", "aug",
            "sep", "oct", "nov", "dec" };
        return std::to_string(Pick(1, 28)) + '-' + kMonths[Pick(0, 11)] + '-'
            + std::to_string(Pick(2028, 2099));
    }

    bool Chance() { return Pick(0, 1) == 1; }

    // A new distribution is made on each call and includes both bounds. All draws share one
    // engine, so reordering any call changes every case after it.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    std::mt19937 m_random;
};

// One generated entry, as make --input takes it and as read gives it back.
struct GeneratedEntry {
    // Kept as ordered pairs so that Json() writes the keys in the order they were added.
    std::vector<std::pair<std::string, std::string>> keys;
    LicenseType type = kDemo;
    // Kept apart from keys so an absent expiration can be compared with the nullopt that read
    // gives.
    std::optional<std::string> expiration;

    // Only '"' and '\' are escaped. The generated values never hold control bytes, and UTF-8 bytes
    // pass through unchanged, which JSON allows.
    std::string Json() const
    {
        std::string json = "{";
        for (const auto& [key, value] : keys) {
            // Once "{" is in place, any longer string already holds a pair, so a comma goes before
            // every key but the first.
            if (json.size() > 1)
                json += ',';
            json += '"' + key + "\":\"";
            for (char c : value) {
                if (c == '"' || c == '\\')
                    json += '\\';
                json += c;
            }
            json += '"';
        }
        return json + "}\n";
    }

    // Returns the first value stored under the key, or an empty string when the key was never
    // added.
    std::string Get(const std::string& key) const
    {
        for (const auto& [name, value] : keys) {
            if (name == key)
                return value;
        }
        return std::string();
    }
};

TEST_F(CheckReadTest, MakeReadMakeGivesTheSameBytesAndFields)
{
    static const char* kTypes[] = { "demo", "floating", "node-locked", "run-anywhere" };
    static const char* kSharing[] = { "None", "User", "Host", "User and Host", "Site" };
    RoundTrip random(20271215);
    for (int window = 0; window < 120; ++window) {
        // The server of the window, as the Optional page holds it.
        const std::string serverName = random.Text(), serverHostId = random.Text();
        const std::string port = random.Chance() ? std::to_string(random.Pick(1, 65535)) : "";
        const std::string spx = random.Chance() ? random.Text() : "";
        const std::string daemonPath = random.Chance() ? random.Text() : "";

        std::vector<GeneratedEntry> entries;
        std::string input;
        for (int n = random.Pick(1, 5); n > 0; --n) {
            GeneratedEntry e;
            e.type = LicenseType(random.Pick(0, 3));
            auto add = [&](const char* key, std::string value) { e.keys.emplace_back(key, value); };
            add("feature", random.Text());
            if (random.Chance())
                e.expiration = random.Date();
            if (e.expiration)
                add("expiration", *e.expiration);
            add("type", kTypes[e.type]);
            add("version", random.Text());
            const int start = random.Pick(0, 2);
            add("startDate", start == 0 ? "" : start == 1 ? "ToDay" : random.StartDate());
            add("vendorName", random.Text());
            std::string info;
            // The vendor info may be two words joined by one blank, which the quoted vendor string
            // can hold.
            if (random.Chance())
                info = random.Text() + (random.Chance() ? " " + random.Text() : "");
            add("vendorInfo", info);
            // Only floating entries get count, server, sharing, port and daemon keys; the port,
            // SPX address and daemon path may still be empty.
            if (e.type == kFloating) {
                add("count", std::to_string(random.Pick(1, 9999)));
                add("serverName", serverName);
                add("serverHostId", serverHostId);
                add("sharing", kSharing[random.Pick(0, 4)]);
                add("port", port);
                add("spxAddress", spx);
                add("daemonPath", daemonPath);
            }
            // The "n" prefix makes every node-locked host ID begin with a letter.
            if (e.type == kNodeLocked)
                add("hostId", "n" + random.Text());
            input += e.Json();
            entries.push_back(e);
        }
        // On failure, gtest prints the window's whole JSON input, so the case can be rerun by
        // hand.
        SCOPED_TRACE(input);

        // With no -o, make writes to standard output, which is fed to read and then back to make.
        // Both makes must give the same bytes.
        const CliRun first = RunPellamCli({ "make", "--input", "-" }, input);
        ASSERT_EQ(first.status, 0) << first.err;
        const CliRun read = RunPellamCli({ "read", "-" }, first.out);
        ASSERT_EQ(read.status, 0) << read.err;
        const CliRun second = RunPellamCli({ "make", "--input", "-" }, read.out);
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(second.out, first.out);

        std::vector<LicenseFields> fields;
        std::vector<Finding> findings;
        // A default sys_days is the clock's epoch. Only errors are asserted next, so any date
        // warnings this causes do not matter.
        CheckLicenseText(first.out, std::chrono::sys_days {}, findings,
            [&](const LicenseEntry& entry) { fields.push_back(FieldsOfEntry(entry)); });
        EXPECT_FALSE(std::any_of(findings.begin(), findings.end(), IsError));
        // read gives one entry per generated entry, in the order make wrote them.
        ASSERT_EQ(fields.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const GeneratedEntry& e = entries[i];
            const LicenseFields& f = fields[i];
            EXPECT_EQ(f.type, e.type);
            EXPECT_EQ(f.feature, e.Get("feature"));
            EXPECT_EQ(f.expiration, e.expiration);
            EXPECT_EQ(f.version, e.Get("version"));
            const std::string start = e.Get("startDate");
            EXPECT_EQ(f.startDate, start == "ToDay" ? "" : start);
            EXPECT_EQ(f.vendorName, e.Get("vendorName"));
            EXPECT_EQ(f.vendorInfo, e.Get("vendorInfo"));
            EXPECT_EQ(f.hostId, e.Get("hostId"));
            if (e.type == kFloating) {
                EXPECT_EQ(f.count, e.Get("count"));
                EXPECT_EQ(f.serverName, serverName);
                EXPECT_EQ(f.serverHostId, serverHostId);
                EXPECT_EQ(f.port, port);
                EXPECT_EQ(f.spxAddress, spx);
                EXPECT_EQ(f.daemonPath, daemonPath);
                // Maps each sharing name to the DUP_GROUP text the entry should carry, by the same
                // index as kSharing.
                static const char* kTexts[]
                    = { "", "DUP_GROUP=U", "DUP_GROUP=H", "DUP_GROUP=UH", "DUP_GROUP=SITE" };
                std::string sharing;
                for (int choice = 0; choice < 5; ++choice) {
                    if (e.Get("sharing") == kSharing[choice])
                        sharing = kTexts[choice];
                }
                EXPECT_EQ(f.sharing, sharing);
            }
        }
    }
}

} // namespace

namespace {

// A refusal case holds the name used as the test suffix, the arguments that follow "make", the
// text for "--input -", and the expected standard error.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args; // after "make"
    std::string input; // for --input -
    std::string err;
};

// Each refusal case gets a fresh directory and no stored settings.
class MakeRefusals : public CheckReadTest, public ::testing::WithParamInterface<RefusalCase> { };

// make refuses what check would call an error in the line it writes, before
// writing anything, naming the flag or key; --force writes it as it stands,
// and the file then fails check.
TEST_P(MakeRefusals, NameTheFieldAndWriteNothingUnlessForced)
{
    ASSERT_EQ(RunPellamCli({ "settings", "set", "Vendor Name", "acme" }).status, 0);
    // This case writes "Acme Ltd" straight into the settings hive with SetStoredValues,
    // overwriting the vendor name just stored.
    if (std::string(GetParam().name) == "StoredVendorWithABlank") {
        // As an older version, or a hand-edited hive, may have stored it.
        CHiveRegistry registry(DefaultHivePath());
        ASSERT_TRUE(SetStoredValues(registry, { { "Vendor Name", "Acme Ltd" } }));
    }
    // Output goes to out.lic, so its absence shows that the refusal wrote nothing at all.
    std::vector<std::string> args = { "make", "-o", "out.lic" };
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliRun refused = RunPellamCli(args, GetParam().input);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, GetParam().err);
    EXPECT_FALSE(fs::exists("out.lic"));

    // The same arguments with --force must write the file and mark the problem on standard error.
    // check must then fail on that file with status 1.
    args.push_back("--force");
    const CliRun forced = RunPellamCli(args, GetParam().input);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.err.find(" (written anyway: --force)\n"), std::string::npos) << forced.err;
    EXPECT_EQ(RunPellamCli({ "check", "out.lic" }).status, 1);
}

// Flags for a floating entry with every required field, but no --feature, which each case adds.
const std::vector<std::string> kFloating
    = { "--type", "floating", "--count", "5", "--server-name", "lic1", "--server-hostid", "80a1",
          "--port", "27000", "--daemon-path", "/opt/acmed", "--expiration", "31-dec-2099" };

// The floating entry's flags, with `changes` (flag, value pairs) replacing or
// adding to them.
std::vector<std::string> Floating(std::vector<std::string> changes)
{
    // Changes come in flag and value pairs. A flag already present gets its value replaced; any
    // other flag is appended with its value. For example, {"--feature","draw","--count","abc"}
    // appends --feature draw and turns --count 5 into --count abc. A lone last element is ignored
    // by the i + 1 bound.
    std::vector<std::string> args = kFloating;
    for (std::size_t i = 0; i + 1 < changes.size(); i += 2) {
        const auto flag = std::find(args.begin(), args.end(), changes[i]);
        if (flag != args.end()) {
            *(flag + 1) = changes[i + 1];
        } else {
            args.push_back(changes[i]);
            args.push_back(changes[i + 1]);
        }
    }
    return args;
}

INSTANTIATE_TEST_SUITE_P(CheckRead, MakeRefusals,
    ::testing::Values(
        RefusalCase { "FeatureWithABlank", Floating({ "--feature", "two words" }), "",
            "pellam-cli: --feature \"two words\" holds a blank; a licence server would read "
            "\"words\" as the vendor name\n" },
        RefusalCase { "StoredVendorWithABlank", Floating({ "--feature", "draw" }), "",
            "pellam-cli: --vendor \"Acme Ltd\" (the stored value) holds a blank; a licence "
            "server would read \"Ltd\" as the version\n" },
        RefusalCase { "QuoteInVendorInfo",
            { "--feature", "draw", "--permanent", "--vendor-info", "say \"hi\"" }, "",
            "pellam-cli: --vendor-info \"say \"hi\"\" holds a double quote; a licence server "
            "would end the vendor string there\n" },
        RefusalCase { "CountIsNoNumber", Floating({ "--feature", "draw", "--count", "abc" }), "",
            "pellam-cli: --count \"abc\" is not a whole number above 0\n" },
        RefusalCase { "PortIsNoNumber", Floating({ "--feature", "draw", "--port", "notaport" }), "",
            "pellam-cli: --port \"notaport\" is not a number from 1 to 65535\n" },
        RefusalCase { "SlashedDate", { "--feature", "draw", "--expiration", "12/31/2026" }, "",
            "pellam-cli: --expiration \"12/31/2026\" is not a date of the form dd-mmm-yyyy, such "
            "as 31-dec-2027\n" },
        RefusalCase { "FeatureEndsWithABlank", { "--feature", "f1 ", "--permanent" }, "",
            "pellam-cli: --feature \"f1 \" ends with a blank; the line would have two blanks in a "
            "row there, which a licence server may read as an empty field\n" },
        RefusalCase { "EscapeInTheHostId",
            { "--feature", "draw", "--permanent", "--type", "node-locked", "--hostid", "a\x1b[2J" },
            "",
            "pellam-cli: --hostid \"a\\x1b[2J\" holds the control character \\x1b, which a "
            "licence server may read as the end of the line or of a field\n" },
        RefusalCase { "CountBeyondALicenceServersNumber",
            Floating({ "--feature", "draw", "--count", "99999999999999999999" }), "",
            "pellam-cli: --count \"99999999999999999999\" is more than a licence server can count: "
            "the largest number of licences is 2147483647\n" },
        RefusalCase { "YearZero", { "--feature", "draw", "--expiration", "15-mar-00" }, "",
            "pellam-cli: --expiration \"15-mar-00\" has an all-zero year: year 0 is read as a "
            "permanent licence; write a real year or use --permanent\n" },
        RefusalCase { "NoSuchMonth", { "--feature", "draw", "--expiration", "31-foo-2028" }, "",
            "pellam-cli: --expiration \"31-foo-2028\" is no date: \"foo\" is not a month\n" },
        RefusalCase { "ExpiresBeforeItStarts",
            { "--feature", "draw", "--start-date", "1-jan-2030", "--expiration", "11-jan-2029" },
            "",
            "pellam-cli: --expiration \"11-jan-2029\" is before the start date \"1-jan-2030\"\n" },
        RefusalCase { "InputLineNamesItsKey", { "--input", "-" },
            "{\"feature\":\"draw\"}\n{\"feature\":\"two words\",\"startDate\":\"1/1/27\"}\n",
            "pellam-cli: standard input:2: \"feature\": \"two words\" holds a blank; a licence "
            "server would read \"words\" as the vendor name\n"
            "pellam-cli: standard input:2: \"startDate\": \"1/1/27\" is not a date of the form "
            "dd-mmm-yyyy, such as 31-dec-2027\n" }),
    [](const auto& test) { return std::string(test.param.name); });

// The required-field rule names what it misses, by flag or by key.
TEST_F(CheckReadTest, MakeNamesTheMissingFields)
{
    // Only the server host ID is missing here, and the message names it by its flag.
    const CliRun flags = RunPellamCli({ "make", "--feature", "draw", "--permanent", "--type",
        "floating", "--count", "5", "--server-name", "lic1" });
    EXPECT_EQ(flags.status, 1);
    EXPECT_EQ(flags.err, "pellam-cli: needs --server-hostid for a floating licence\n");

    const CliRun input = RunPellamCli(
        { "make", "--input", "-" }, "{\"feature\":\"a\",\"type\":\"node-locked\"}\n");
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(
        input.err, "pellam-cli: standard input:1: needs \"hostId\" for a node-locked licence\n");

    // Two missing fields are named together, joined by "and", as JSON keys.
    const CliRun several = RunPellamCli({ "make", "--input", "-" },
        "{\"feature\":\"a\",\"type\":\"floating\",\"serverName\":\"s\"}\n");
    EXPECT_EQ(several.err,
        "pellam-cli: standard input:1: needs \"serverHostId\" and \"count\" for a floating "
        "licence\n");
}

// Warnings go to standard error and the entry is written.
TEST_F(CheckReadTest, MakeWarnsAndWrites)
{
    // With no type, no vendor stored and no -o, make writes a demo line to standard output with
    // vendor "unknown" and version 1.000. Both warnings go to standard error, and the status stays
    // 0.
    const CliRun run = RunPellamCli({ "make", "--feature", "draw", "--expiration", "1-jan-2001" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "FEATURE draw unknown 1.000 1-jan-2001 0 0 HOSTID=DEMO \r\n");
    EXPECT_EQ(run.err,
        "pellam-cli: warning: --expiration \"1-jan-2001\" is already past\n"
        "pellam-cli: warning: no vendor name stored: set it with `pellam-cli settings set "
        "\"Vendor Name\" NAME`\n");
}

// A crafted word of a licence, in any field or in the file's name, reaches
// the terminal only escaped: it can neither retitle nor clear it.
TEST_F(CheckReadTest, FindingsPrintNothingUnsafe)
{
    // The sequence is the test's own crafted escape text; each case plants it in one place of the
    // line.
    const std::string escape = "\x1b]0;owned\x07\x1b[2J";
    struct Case {
        const char* name;
        std::string line;
    };
    // Each case puts the sequence into a different field, or into the line word. The "CR" case
    // puts a bare CR inside the host ID.
    const Case cases[] = {
        { "date", "FEATURE draw acme 1.0 " + escape + " 0 0 HOSTID=DEMO \r\n" },
        { "feature", "FEATURE " + escape + " acme 1.0 1-jan-2030 0 0 HOSTID=DEMO \r\n" },
        { "host id", "FEATURE draw acme 1.0 1-jan-2030 0 0 HOSTID=" + escape + " \r\n" },
        { "start date",
            "FEATURE draw acme 1.0 1-jan-2030 0 start:" + escape + " HOSTID=DEMO \r\n" },
        { "vendor string",
            "FEATURE draw acme 1.0 1-jan-2030 0 0 HOSTID=DEMO VENDOR_STRING=\"" + escape
                + "\" \r\n" },
        { "line word", escape + " draw\r\n" },
        { "CR", "FEATURE draw acme 1.0 1-jan-2030 0 0 HOSTID=\rDEMO \r\n" },
    };
    // The file name itself holds an escape, so names in findings and in error messages must be
    // escaped too.
    const std::string file = "a\x1b[2J.lic";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.line);
        for (const char* command : { "check", "read" }) {
            const CliRun run = RunPellamCli({ command, file });
            EXPECT_EQ(run.status, 1);
            // Every byte below 0x20 except the newline counts. There must be none in either
            // stream, so ESC, BEL and CR all appear only escaped.
            for (const std::string& text : { run.out, run.err }) {
                EXPECT_EQ(std::count_if(text.begin(), text.end(),
                              [](char ch) { return (unsigned char)ch < 0x20 && ch != '\n'; }),
                    0)
                    << text;
            }
            // The file name must appear with its ESC byte written as the four characters "\x1b".
            EXPECT_NE((run.out + run.err).find("a\\x1b[2J.lic"), std::string::npos);
        }
    }
    // Standard input's own name, and a file that cannot be read.
    EXPECT_EQ(RunPellamCli({ "check", "\x1b[2J" }).err,
        "pellam-cli: cannot read \"\\x1b[2J\": No such file or directory\n");
}

// After a thousand errors of a file, one line says how many more there were;
// the summary counts them all.
TEST_F(CheckReadTest, CheckPrintsAThousandErrorsAndCountsTheRest)
{
    // 1500 lines each give one error, "unknown line word". Only the first 1000 are printed, then
    // one line counts the other 500, then the summary. That makes 1002 newlines, and the summary
    // still says 1500.
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += "BAD\n";
    WriteBytes("bad.lic", text);
    const CliRun run = RunPellamCli({ "check", "bad.lic" });
    EXPECT_EQ(run.status, 1);
    const std::string tail = "bad.lic:1000:1: error: unknown line word \"BAD\"; expected SERVER, "
                             "DAEMON or FEATURE\n"
                             "bad.lic: 500 more errors and 0 more warnings not shown: only the "
                             "first 1000 of each are printed\n"
                             "1500 errors, 0 warnings in 1 file\n";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1002);
}

// read takes several files, as check does: their entries follow each other,
// and one file that cannot be given back stops them all.
TEST_F(CheckReadTest, ReadTakesSeveralFiles)
{
    // The entries follow the argument order, with standard input's entry in the middle.
    WriteBytes("a.lic", "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=ANY \r\n");
    WriteBytes("b.lic", "FEATURE glue acme 1.000 1-jan-0 0 0 HOSTID=0a1b \r\n");
    const CliRun both = RunPellamCli(
        { "read", "a.lic", "-", "b.lic" }, "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_EQ(both.status, 0) << both.err;
    // Non-floating entries carry no server keys, and "hostId" appears only for the node-locked
    // one. The permanent "1-jan-0" becomes a JSON null.
    EXPECT_EQ(both.out,
        "{\"feature\":\"cut\",\"expiration\":null,\"type\":\"run-anywhere\",\"version\":\"1.000\","
        "\"startDate\":\"\",\"vendorName\":\"acme\",\"vendorInfo\":\"\"}\n"
        "{\"feature\":\"draw\",\"expiration\":null,\"type\":\"demo\",\"version\":\"1.000\","
        "\"startDate\":\"\",\"vendorName\":\"acme\",\"vendorInfo\":\"\"}\n"
        "{\"feature\":\"glue\",\"expiration\":null,\"type\":\"node-locked\",\"hostId\":\"0a1b\","
        "\"version\":\"1.000\",\"startDate\":\"\",\"vendorName\":\"acme\",\"vendorInfo\":\"\"}\n");

    WriteBytes("c.lic", "# a comment\n");
    // The comment in c.lic stops every file: nothing is printed for a.lic, even though it comes
    // first and is valid.
    const CliRun refused = RunPellamCli({ "read", "a.lic", "c.lic", "b.lic" });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    // An unreadable file gives status 2 and still prints no entries from the readable one.
    const CliRun missing = RunPellamCli({ "read", "a.lic", "missing.lic" });
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "pellam-cli: cannot read \"missing.lic\": No such file or directory\n");
}

// A cell that a spreadsheet would run as a formula is written after an
// apostrophe, so that it shows as text.
TEST_F(CheckReadTest, ReadCsvGuardsCellsThatStartAFormula)
{
    // The feature "=1+2" and the host ID "@home", which makes this node-locked, both start with a
    // formula sign. So do the version "-1.0" and the vendor string starting with "+".
    WriteBytes("a.lic",
        "FEATURE =1+2 acme -1.0 1-jan-0 0 0 HOSTID=@home VENDOR_STRING=\"+cmd|' /C calc'!A0\" "
        "\r\n");
    const CliRun run = RunPellamCli({ "read", "--csv", "a.lic" });
    EXPECT_EQ(run.status, 0) << run.err;
    // Each cell that starts with "=", "@", "-" or "+" gets a leading apostrophe. The vendor info
    // cell holds no comma or double quote, so it is not quoted.
    EXPECT_EQ(run.out,
        "feature,expiration,count,serverName,serverHostId,type,hostId,version,startDate,sharing,"
        "port,spxAddress,vendorName,daemonPath,vendorInfo\r\n"
        "'=1+2,,,,,node-locked,'@home,'-1.0,,,,,acme,,'+cmd|' /C calc'!A0\r\n");
}

// Output that cannot be written is an error, not a silent loss.
TEST_F(CheckReadTest, OutputThatCannotBeWrittenExitsOne)
{
    // RunCli is called directly so standard output can be a stream that fails. argv starts with
    // the program name, as a real command line does.
    WriteBytes("a.lic", "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=ANY \r\n");
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "pellam-cli", "check", "a.lic" },
            std::vector<std::string> { "pellam-cli", "read", "a.lic" } }) {
        std::vector<const char*> argv;
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        std::istringstream in;
        // On Linux every write to /dev/full fails with ENOSPC, which gives the "No space left on
        // device" text expected below.
        std::ofstream full("/dev/full");
        ASSERT_TRUE(full.is_open());
        std::ostringstream err;
        // The pointers in argv stay valid because the strings of args live until the end of this
        // pass of the loop.
        const int status = RunCli(int(argv.size()), argv.data(), in, full, err, kTestToday);
        // args[1] names the command, check or read, that failed in this pass.
        EXPECT_EQ(status, 1) << args[1];
        EXPECT_EQ(
            err.str(), "pellam-cli: cannot write to standard output: No space left on device\n")
            << args[1];
    }
}

} // namespace
