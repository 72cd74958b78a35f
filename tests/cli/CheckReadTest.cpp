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
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", m_temp.Path().c_str(), 1); }

    CTempDir m_temp;
    CCurrentDir m_current { m_temp.Path() };
};

TEST_F(CheckReadTest, FilesThatMakeWritesCheckClean)
{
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
    const CliRun made = RunPellamCli({ "make", "--input", "-", "-o", "a.lic" }, entries);
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(RunPellamCli({ "make", "--feature", "one", "--permanent", "-o", "b.lic" }).status, 0);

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
    const CliRun run = RunPellamCli({ "check", "bad.lic" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
        "bad.lic:1:9: error: the feature name \"two words\" holds a blank; a licence server "
        "would read \"words\" as the vendor name\n"
        "bad.lic:2:25: warning: the expiration date \"1-jan-30\" has a two-digit year; a licence "
        "server may read it in another century than meant\n"
        "1 error, 1 warning in 1 file\n");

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

TEST_F(CheckReadTest, WarningsAloneExitZero)
{
    WriteBytes("old.lic", "FEATURE draw acme 1.000 1-jan-2001 0 0 HOSTID=DEMO ");
    const CliRun run = RunPellamCli({ "check", "old.lic" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
        "old.lic:1:25: warning: the expiration date \"1-jan-2001\" is already past\n"
        "old.lic:1:52: warning: no line end at the end of the file\n"
        "0 errors, 2 warnings in 1 file\n");
}

TEST_F(CheckReadTest, UnreadableFileExitsTwoAfterCheckingTheOthers)
{
    WriteBytes("bad.lic", "INCREMENT\r\n");
    fs::create_directory("dir.lic");
    const CliRun run = RunPellamCli({ "check", "missing.lic", "bad.lic", "dir.lic" });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
        "pellam-cli: cannot read \"missing.lic\": No such file or directory\n"
        "pellam-cli: cannot read \"dir.lic\": Is a directory\n");
    EXPECT_EQ(run.out,
        "bad.lic:1:1: error: unknown line word \"INCREMENT\"; expected SERVER, DAEMON or FEATURE\n"
        "1 error, 0 warnings in 1 file; 2 files could not be read\n");
}

TEST_F(CheckReadTest, CheckReadsStandardInput)
{
    const CliRun run = RunPellamCli({ "check", "-" }, "SERVER lic1 80a1 0\r\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
        "<stdin>:1:18: error: the port \"0\" is not a number from 1 to 65535\n"
        "1 error, 0 warnings in 1 file\n");
}

struct ReadRefusalCase {
    const char* name;
    std::string text;
    std::string err;
};

class ReadRefusals : public CheckReadTest,
                     public ::testing::WithParamInterface<ReadRefusalCase> { };

// read writes no entry at all from a file that its entries would not give
// back: one with errors, bytes that JSON cannot carry, or server lines that
// no entry writes again.
TEST_P(ReadRefusals, PrintTheFindingsAndNoEntry)
{
    WriteBytes("bad.lic", GetParam().text);
    const CliRun run = RunPellamCli({ "read", "bad.lic" });
    EXPECT_EQ(run.status, 1);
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
            "bad.lic:1:12: warning: a byte that is not UTF-8\n"
            "pellam-cli: bad.lic holds bytes that are not UTF-8, which JSON and CSV cannot carry; "
            "nothing was read\n" },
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
            "pellam-cli: bad.lic has lines that its entries cannot give back; nothing was read\n" }),
    [](const auto& info) { return std::string(info.param.name); });

// A licence server reads any run of blanks or tabs as one blank, so a file
// spaced by hand checks clean; read keeps its fields, and make writes them
// with its own spacing and line ends.
TEST_F(CheckReadTest, ReadThenMakeKeepsTheWordsOfAHandSpacedFile)
{
    WriteBytes("hand.lic",
        "SERVER\tlic1  80a1 27000\n"
        "DAEMON acme /opt/acmed  \n"
        "FEATURE draw acme 1.000 1-jan-0 5 0\n"
        "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=DEMO\n");
    const CliRun checked = RunPellamCli({ "check", "hand.lic" });
    EXPECT_EQ(checked.out, "0 errors, 0 warnings in 1 file\n");
    const CliRun read = RunPellamCli({ "read", "hand.lic" });
    ASSERT_EQ(read.status, 0) << read.err;
    const CliRun made = RunPellamCli({ "make", "--input", "-", "-o", "-" }, read.out);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out,
        "SERVER lic1 80a1 27000\r\n"
        "DAEMON acme /opt/acmed\r\n"
        "FEATURE draw acme 1.000 1-jan-0 5 0  \r\n"
        "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
}

TEST_F(CheckReadTest, ReadCsvHasAHeaderOfTheJsonKeysAndQuotesAsRfc4180)
{
    WriteBytes("a.lic",
        "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=ANY VENDOR_STRING=\"Example Ltd, 10 seats\" \r\n"
        "SERVER lic1 80a1 27000\r\n"
        "DAEMON acme /opt/acmed\r\n"
        "FEATURE draw acme 2.0 31-dec-2099 5 start:1-jan-2027 DUP_GROUP=U  \r\n");
    const CliRun run = RunPellamCli({ "read", "--csv", "a.lic" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        "feature,expiration,count,serverName,serverHostId,type,hostId,version,startDate,sharing,"
        "port,spxAddress,vendorName,daemonPath,vendorInfo\r\n"
        "cut,,,,,run-anywhere,,1.000,,,,,acme,,\"Example Ltd, 10 seats\"\r\n"
        "draw,31-dec-2099,5,lic1,80a1,floating,,2.0,1-jan-2027,User,27000,,acme,/opt/acmed,\r\n");
}

// Random field blocks of every licence type, through make, read and make.
class RoundTrip {
public:
    explicit RoundTrip(unsigned seed)
        : m_random(seed)
    {
    }

    // A text without blanks, quotes or line breaks, JSON and CSV escapes
    // and a letter outside ASCII included.
    std::string Text()
    {
        static const std::vector<std::string> kPieces
            = { "a", "Z", "7", ".", "-", "_", "/", ":", ",", "\\", "\xc3\xa9", "x", "1", "q" };
        std::string text;
        for (int n = Pick(1, 6); n > 0; --n)
            text += kPieces[std::size_t(Pick(0, int(kPieces.size()) - 1))];
        return text;
    }

    std::string Date()
    {
        static const char* kMonths[] = { "jan", "Feb", "MAR", "apr", "may", "jun", "jul", "aug",
            "sep", "oct", "nov", "dec" };
        return std::to_string(Pick(1, 28)) + '-' + kMonths[Pick(0, 11)] + '-'
            + std::to_string(Pick(2028, 2099));
    }

    bool Chance() { return Pick(0, 1) == 1; }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    std::mt19937 m_random;
};

// One generated entry, as make --input takes it and as read gives it back.
struct GeneratedEntry {
    std::vector<std::pair<std::string, std::string>> keys;
    LicenseType type = kDemo;
    std::optional<std::string> expiration;

    std::string Json() const
    {
        std::string json = "{";
        for (const auto& [key, value] : keys) {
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
            add("startDate", start == 0 ? "" : start == 1 ? "ToDay" : random.Date());
            add("vendorName", random.Text());
            std::string info;
            if (random.Chance())
                info = random.Text() + (random.Chance() ? " " + random.Text() : "");
            add("vendorInfo", info);
            if (e.type == kFloating) {
                add("count", std::to_string(random.Pick(1, 9999)));
                add("serverName", serverName);
                add("serverHostId", serverHostId);
                add("sharing", kSharing[random.Pick(0, 4)]);
                add("port", port);
                add("spxAddress", spx);
                add("daemonPath", daemonPath);
            }
            if (e.type == kNodeLocked)
                add("hostId", "n" + random.Text());
            input += e.Json();
            entries.push_back(e);
        }
        SCOPED_TRACE(input);

        const CliRun first = RunPellamCli({ "make", "--input", "-" }, input);
        ASSERT_EQ(first.status, 0) << first.err;
        const CliRun read = RunPellamCli({ "read", "-" }, first.out);
        ASSERT_EQ(read.status, 0) << read.err;
        const CliRun second = RunPellamCli({ "make", "--input", "-" }, read.out);
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(second.out, first.out);

        std::vector<LicenseFields> fields;
        std::vector<Finding> findings;
        CheckLicenseText(first.out, std::chrono::sys_days {}, findings,
            [&](const LicenseEntry& entry) { fields.push_back(FieldsOfEntry(entry)); });
        EXPECT_FALSE(std::any_of(findings.begin(), findings.end(), IsError));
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

struct RefusalCase {
    const char* name;
    std::vector<std::string> args; // after "make"
    std::string input; // for --input -
    std::string err;
};

class MakeRefusals : public CheckReadTest, public ::testing::WithParamInterface<RefusalCase> { };

// make refuses what check would call an error in the line it writes, before
// writing anything, naming the flag or key; --force writes it as it stands,
// and the file then fails check.
TEST_P(MakeRefusals, NameTheFieldAndWriteNothingUnlessForced)
{
    ASSERT_EQ(RunPellamCli({ "settings", "set", "Vendor Name", "acme" }).status, 0);
    if (std::string(GetParam().name) == "StoredVendorWithABlank") {
        // As an older version, or a hand-edited hive, may have stored it.
        CHiveRegistry registry(DefaultHivePath());
        ASSERT_TRUE(SetStoredValues(registry, { { "Vendor Name", "Acme Ltd" } }));
    }
    std::vector<std::string> args = { "make", "-o", "out.lic" };
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliRun refused = RunPellamCli(args, GetParam().input);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, GetParam().err);
    EXPECT_FALSE(fs::exists("out.lic"));

    args.push_back("--force");
    const CliRun forced = RunPellamCli(args, GetParam().input);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.err.find(" (written anyway: --force)\n"), std::string::npos) << forced.err;
    EXPECT_EQ(RunPellamCli({ "check", "out.lic" }).status, 1);
}

const std::vector<std::string> kFloating
    = { "--type", "floating", "--count", "5", "--server-name", "lic1", "--server-hostid", "80a1",
          "--port", "27000", "--daemon-path", "/opt/acmed", "--expiration", "31-dec-2099" };

// The floating entry's flags, with `changes` (flag, value pairs) replacing or
// adding to them.
std::vector<std::string> Floating(std::vector<std::string> changes)
{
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
        RefusalCase { "IsoDate", { "--feature", "draw", "--expiration", "2026-12-31" }, "",
            "pellam-cli: --expiration \"2026-12-31\" is not a date of the form dd-mmm-yyyy, such "
            "as 31-dec-2027\n" },
        RefusalCase { "InputLineNamesItsKey", { "--input", "-" },
            "{\"feature\":\"draw\"}\n{\"feature\":\"two words\",\"startDate\":\"1/1/27\"}\n",
            "pellam-cli: line 2: \"feature\": \"two words\" holds a blank; a licence server would "
            "read \"words\" as the vendor name\n"
            "pellam-cli: line 2: \"startDate\": \"1/1/27\" is not a date of the form "
            "dd-mmm-yyyy, such as 31-dec-2027\n" }),
    [](const auto& info) { return std::string(info.param.name); });

// The required-field rule names what it misses, by flag or by key.
TEST_F(CheckReadTest, MakeNamesTheMissingFields)
{
    const CliRun flags = RunPellamCli({ "make", "--feature", "draw", "--permanent", "--type", "floating",
        "--count", "5", "--server-name", "lic1" });
    EXPECT_EQ(flags.status, 1);
    EXPECT_EQ(flags.err, "pellam-cli: needs --server-hostid for a floating licence\n");

    const CliRun input
        = RunPellamCli({ "make", "--input", "-" }, "{\"feature\":\"a\",\"type\":\"node-locked\"}\n");
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.err, "pellam-cli: line 1: needs \"hostId\" for a node-locked licence\n");

    const CliRun several = RunPellamCli({ "make", "--input", "-" },
        "{\"feature\":\"a\",\"type\":\"floating\",\"serverName\":\"s\"}\n");
    EXPECT_EQ(several.err,
        "pellam-cli: line 1: needs \"serverHostId\" and \"count\" for a floating licence\n");
}

// Warnings go to standard error and the entry is written.
TEST_F(CheckReadTest, MakeWarnsAndWrites)
{
    const CliRun run = RunPellamCli({ "make", "--feature", "draw", "--expiration", "31-feb-2099" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "FEATURE draw unknown 1.000 31-feb-2099 0 0 HOSTID=DEMO \r\n");
    EXPECT_EQ(run.err,
        "pellam-cli: warning: --expiration \"31-feb-2099\" is no date: that month has 28 days\n");
}

} // namespace
