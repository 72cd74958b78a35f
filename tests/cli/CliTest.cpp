// pellam-cli end to end: arguments in, the exact bytes out, real files on disk.
#include "support/FileBytes.h"
#include "support/RunPellamCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using namespace std::chrono;

// A fresh directory for each test, which is also the current directory.
// The stored settings live in the same directory, so every test starts as a
// first run.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", m_temp.Path().c_str(), 1); }

    fs::path HivePath() const { return m_dir / "pellam32" / "system.reg"; }

    CTempDir m_temp;
    CCurrentDir m_current { m_temp.Path() };
    fs::path m_dir = m_temp.Path();
};

struct FlagCase {
    const char* name;
    std::vector<std::string> args;
    const char* text;
};

class CliFlags : public CliTest, public ::testing::WithParamInterface<FlagCase> { };

TEST_P(CliFlags, OneEntryFromFlagsGoesToStandardOutput)
{
    std::vector<std::string> args = { "make" };
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliRun result = RunPellamCli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, GetParam().text);
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Types, CliFlags,
    ::testing::Values(FlagCase { "DemoWithDefaults", { "--feature", "draw", "--permanent" },
                          "FEATURE draw unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n" },
        FlagCase { "NodeLocked",
            { "--feature", "draw", "--expiration", "1-jan-2030", "--type", "node-locked",
                "--hostid", "abcd", "--vendor", "acme", "--version", "2.5" },
            "FEATURE draw acme 2.5 1-jan-2030 0 0 HOSTID=abcd \r\n" },
        FlagCase { "RunAnywhereWithInfo",
            { "--feature", "draw", "--permanent", "--type", "RUN-ANYWHERE", "--vendor-info", "a b",
                "--start-date", "1-jan-2027" },
            "FEATURE draw unknown 1.000 1-jan-0 0 start:1-jan-2027 HOSTID=ANY "
            "VENDOR_STRING=\"a b\" \r\n" },
        FlagCase { "FloatingWithServerDetails",
            { "--feature", "draw", "--permanent", "--type", "floating", "--count", "10",
                "--server-name", "lic1", "--server-hostid", "80a1", "--port", "27000", "--spx",
                "01:02", "--daemon-path", "/opt/acmed", "--vendor", "acme", "--sharing",
                "user-and-host" },
            "SERVER lic1 80a1 SPX:01:02 TCP:27000\r\n"
            "DAEMON acme /opt/acmed\r\n"
            "FEATURE draw acme 1.000 1-jan-0 10 0 DUP_GROUP=UH  \r\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, JsonLinesComposeOneWindowInOrder)
{
    const std::string input
        = "{\"feature\":\"a\",\"type\":\"floating\",\"count\":\"2\",\"serverName\":\"s\","
          "\"serverHostId\":\"h\",\"sharing\":\"site\",\"vendorName\":\"acme\"}\n"
          "\n"
          "{\"feature\":\"b\",\"type\":1,\"count\":\"1\",\"expiration\":null}\n"
          "{\"feature\":\"c\",\"type\":3,\"expiration\":\"9-dec-27\",\"startDate\":\"TODAY\"}\r\n"
          "{\"feature\":\"d\\u00e9\",\"type\":\"node-locked\",\"hostId\":\"Any\"}";
    const CliRun result = RunPellamCli({ "make", "--input", "-" }, input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
        "pellam-cli: line 1: warning: \"port\" is empty\n"
        "pellam-cli: line 1: warning: \"daemonPath\" is empty\n"
        "pellam-cli: line 4: warning: \"expiration\": \"9-dec-27\" has a two-digit year; a "
        "licence server may read it in another century than meant\n");
    EXPECT_EQ(result.out,
        "SERVER s h \r\n"
        "DAEMON acme \r\n"
        "FEATURE a acme 1.000 1-jan-0 2 0 DUP_GROUP=SITE  \r\n"
        "FEATURE b unknown 1.000 1-jan-0 1 0  \r\n"
        "FEATURE c unknown 1.000 9-dec-27 0 0 HOSTID=ANY \r\n"
        "FEATURE d\xc3\xa9 unknown 1.000 1-jan-0 0 0 HOSTID=Any \r\n");
}

TEST_F(CliTest, FloatingEntryNamingAnotherServerIsRefused)
{
    const std::string input
        = "{\"feature\":\"a\",\"type\":1,\"count\":\"2\",\"serverName\":\"s\",\"serverHostId\":"
          "\"h\"}\n"
          "{\"feature\":\"b\",\"type\":1,\"count\":\"2\",\"serverName\":\"t\"}\n";
    const CliRun result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic" }, input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("line 2: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\"s\""), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\"t\""), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(m_dir / "out.lic"));
}

TEST_F(CliTest, FirstRefusedEntryStopsTheRunAndNothingIsWritten)
{
    const std::string input = "{\"feature\":\"a\"}\n{\"feature\":\"b\"}\n{\"feature\":\"\"}\n"
                              "{\"feature\":\"c\"}\n";
    const CliRun result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic" }, input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pellam-cli: line 3: needs \"feature\"\n");
    EXPECT_FALSE(fs::exists(m_dir / "out.lic"));

    const CliRun flags = RunPellamCli({ "make", "--feature", "a" });
    EXPECT_EQ(flags.status, 1);
    EXPECT_EQ(flags.out, "");
    EXPECT_EQ(flags.err, "pellam-cli: needs --expiration (a date), or --permanent\n");
}

struct BadLineCase {
    const char* name;
    std::string_view line;
    const char* error; // what stderr must hold after "pellam-cli: line 2: "
};

class CliBadInput : public CliTest, public ::testing::WithParamInterface<BadLineCase> { };

TEST_P(CliBadInput, IsAUsageErrorNamingLineAndKey)
{
    const std::string input
        = std::string("{\"feature\":\"ok\"}\n") + std::string(GetParam().line) + "\n";
    const CliRun result = RunPellamCli({ "make", "--input", "-" }, input);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    const std::string prefix = std::string("pellam-cli: line 2: ") + GetParam().error;
    EXPECT_EQ(result.err.substr(0, prefix.size()), prefix) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, CliBadInput,
    ::testing::Values(BadLineCase { "NotJson", "feature=a", "malformed JSON" },
        BadLineCase { "CutOff", "{\"feature\":\"a\"", "malformed JSON" },
        BadLineCase { "TrailingContent", "{\"feature\":\"a\"} {}", "malformed JSON" },
        BadLineCase { "Array", "[\"a\"]", "malformed JSON: expected one object" },
        BadLineCase {
            "UnknownKey", "{\"feature\":\"a\",\"colour\":\"red\"}", "unknown key \"colour\"" },
        BadLineCase { "NumberForText", "{\"feature\":1}", "key \"feature\": expected a string" },
        BadLineCase { "NullForText", "{\"count\":null}", "key \"count\": expected a string" },
        BadLineCase {
            "BadTypeWord", "{\"type\":\"server\"}", "key \"type\": unknown licence type" },
        BadLineCase {
            "TypeOutOfRange", "{\"type\":4}", "key \"type\": unknown licence type \"4\"" },
        BadLineCase { "TypeFraction", "{\"type\":1.0}", "key \"type\": unknown licence type" },
        BadLineCase {
            "BooleanForCount", "{\"count\":true}", "key \"count\": expected a string or a number" },
        BadLineCase { "NumberWithLeadingZero", "{\"count\":010}", "malformed JSON" },
        BadLineCase {
            "ByteOrderMarkNotAtTheStart", "\xEF\xBB\xBF{\"feature\":\"a\"}", "malformed JSON" },
        BadLineCase { "DaysAndExpiration",
            "{\"feature\":\"a\",\"days\":3,\"expiration\":\"1-jan-30\"}",
            "a number of days and an expiration date exclude each other" },
        BadLineCase { "DaysAndNullExpiration", "{\"feature\":\"a\",\"days\":3,\"expiration\":null}",
            "a number of days and a permanent licence exclude each other" },
        BadLineCase {
            "NegativeDays", "{\"feature\":\"a\",\"days\":-3}", "\"-3\" is not a number of days" },
        BadLineCase {
            "BadSharing", "{\"sharing\":\"User+Host\"}", "key \"sharing\": unknown sharing rule" },
        BadLineCase { "DuplicateKey", "{\"feature\":\"a\",\"feature\":\"b\"}",
            "key \"feature\" given twice" },
        BadLineCase { "NotUtf8", "{\"feature\":\"\xff\"}", "malformed JSON" },
        BadLineCase { "EscapedNul", "{\"feature\":\"a\\u0000b\"}",
            "key \"feature\": holds a NUL character (\\u0000)" },
        BadLineCase { "EscapedNulInALaterKey", "{\"feature\":\"a\",\"vendorInfo\":\"\\u0000\"}",
            "key \"vendorInfo\": holds a NUL character (\\u0000)" },
        BadLineCase { "RawNul", std::string_view("{\"feature\":\"a\0b\"}", 17),
            "malformed JSON: Within strings, some characters must be escaped" },
        BadLineCase { "LoneSurrogate", "{\"vendorInfo\":\"\\ud800\"}",
            "key \"vendorInfo\": holds a \\u escape that is no character" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, MalformedDateIsRefusedUnlessForced)
{
    const std::vector<std::string> args = { "make", "--feature", "a", "--expiration", "32-jan-98" };
    const CliRun result = RunPellamCli(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
        "pellam-cli: --expiration \"32-jan-98\" is not a date of the form dd-mmm-yyyy, such as "
        "31-dec-2027\n");

    std::vector<std::string> forced = args;
    forced.push_back("--force");
    const CliRun written = RunPellamCli(forced);
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out, "FEATURE a unknown 1.000 32-jan-98 0 0 HOSTID=DEMO \r\n");
    EXPECT_EQ(written.err,
        "pellam-cli: --expiration \"32-jan-98\" is not a date of the form dd-mmm-yyyy, such as "
        "31-dec-2027 (written anyway: --force)\n");
}

TEST_F(CliTest, OutputFileIsWrittenThroughSaveWithItsQuestions)
{
    const std::vector<std::string> entry = { "make", "--feature", "a", "--permanent" };
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = entry;
        args.insert(args.end(), extra.begin(), extra.end());
        return RunPellamCli(args);
    };
    const std::string text = "FEATURE a unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";

    // A relative path lies in the current directory.
    CliRun result = with({ "-o", "out.lic" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(m_dir / "out.lic"), text);

    // An existing file is refused without --yes, with the question on stderr.
    WriteBytes(m_dir / "out.lic", "old");
    result = with({ "-o", "out.lic" });
    EXPECT_EQ(result.status, 1);
    const std::string question = "The file \"" + (m_dir / "out.lic").string()
        + "\" already exists.\n\nDo you wish to overwrite it?";
    EXPECT_NE(result.err.find(question), std::string::npos) << result.err;
    EXPECT_EQ(ReadBytes(m_dir / "out.lic"), "old");

    result = with({ "-o", "out.lic", "--yes" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(m_dir / "out.lic"), text);

    // A missing directory is refused without --yes and created with it.
    const fs::path deep = m_dir / "a" / "b" / "new.dat";
    result = with({ "-o", deep.string() });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(
        result.err.find("The directory \"" + deep.string() + "\" does not exists.\n\nCreate it?"),
        std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(m_dir / "a"));

    result = with({ "-o", deep.string(), "-y" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(deep), text);

    // A directory in the file's place is refused with the design's message.
    result = with({ "-o", (m_dir / "a").string(), "--yes" });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("is not a writable file"), std::string::npos) << result.err;
}

// A run long enough to be written out as it is composed still replaces the
// file whole or not at all.
TEST_F(CliTest, ALongRunReplacesTheFileWholeOrNotAtAll)
{
    std::string input;
    const std::string info(700, 'i');
    for (int i = 0; i < 5000; ++i)
        input += "{\"feature\":\"f" + std::to_string(i) + "\",\"vendorInfo\":\"" + info + "\"}\n";
    const CliRun whole = RunPellamCli({ "make", "--input", "-" }, input);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_GT(whole.out.size(), std::size_t(3) << 20) << "more than a few chunks of text";
    const fs::path out = m_dir / "out.lic";
    auto listing = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.insert(entry.path().filename().string());
        return names;
    };

    WriteBytes(out, "old");
    // The last entry is refused: nothing of the run shows.
    CliRun result = RunPellamCli(
        { "make", "--input", "-", "-o", "out.lic", "--yes" }, input + "{\"feature\":\"\"}\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("line 5001: "), std::string::npos) << result.err;
    EXPECT_EQ(ReadBytes(out), "old");
    EXPECT_EQ(listing(), std::set<std::string> { "out.lic" });

    // Overwriting is declined: the same.
    result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic" }, input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadBytes(out), "old");
    EXPECT_EQ(listing(), std::set<std::string> { "out.lic" });

    result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic", "--yes" }, input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(ReadBytes(out) == whole.out) << "the file holds the same bytes as standard output";
    EXPECT_EQ(listing(), std::set<std::string> { "out.lic" });
}

TEST_F(CliTest, InputFileIsRead)
{
    WriteBytes(m_dir / "entries.jsonl", "{\"feature\":\"x\",\"type\":\"run-anywhere\"}\n");
    CliRun result = RunPellamCli({ "make", "--input", "entries.jsonl" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "FEATURE x unknown 1.000 1-jan-0 0 0 HOSTID=ANY \r\n");

    result = RunPellamCli({ "make", "--input", "missing.jsonl" });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("missing.jsonl"), std::string::npos);

    result = RunPellamCli({ "make", "--input", m_dir.string() });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Is a directory"), std::string::npos) << result.err;
}

TEST_F(CliTest, EmptyInputToAFileSaysNothingWasWrittenAndFails)
{
    for (const char* input : { "", "\n\n", "\xEF\xBB\xBF" }) {
        const CliRun result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic" }, input);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err,
            "pellam-cli: the input holds no entries; nothing was written to \"out.lic\"\n");
        EXPECT_FALSE(fs::exists(m_dir / "out.lic"));
    }
    // A CSV file with its header and no rows is as empty.
    WriteBytes(m_dir / "none.csv", "feature,type\r\n");
    CliRun result = RunPellamCli({ "make", "--input", "none.csv", "-o", "out.lic" });
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_FALSE(fs::exists(m_dir / "out.lic"));

    // To standard output an empty input is simply an empty licence.
    result = RunPellamCli({ "make", "--input", "-" }, "\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int status;
};

class CliUsage : public CliTest, public ::testing::WithParamInterface<UsageCase> { };

TEST_P(CliUsage, FollowsTheUsualExitStatus)
{
    const CliRun result = RunPellamCli(GetParam().args);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    if (GetParam().status == 2)
        EXPECT_NE(result.err, "");
    else
        EXPECT_NE(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, CliUsage,
    ::testing::Values(UsageCase { "Help", { "--help" }, 0 },
        UsageCase { "MakeHelp", { "make", "--help" }, 0 },
        UsageCase { "Version", { "--version" }, 0 }, UsageCase { "NoCommand", {}, 2 },
        UsageCase { "UnknownCommand", { "frobnicate" }, 2 },
        UsageCase { "UnknownFlag", { "make", "--colour", "red" }, 2 },
        UsageCase { "PermanentAndExpiration",
            { "make", "--feature", "a", "--permanent", "--expiration", "1-jan-99" }, 2 },
        UsageCase { "BadType", { "make", "--feature", "a", "--type", "server" }, 2 },
        UsageCase { "BadSharing", { "make", "--feature", "a", "--sharing", "all" }, 2 },
        UsageCase { "InputWithEntryFlags", { "make", "--input", "-", "--feature", "a" }, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, MakeTakesTheStoredValuesWhereTheWindowWould)
{
    const std::vector<std::pair<std::string, std::string>> stored = {
        { "Vendor Name", "acme" },
        { "Version", "3.1" },
        { "Start Date", "1-jan-2027" },
        { "License Sharing", "user" },
        { "Vendor Data", "info" },
        { "TCP/IP Port", "27000" },
        { "SPX Address", "01:02" },
        { "Vendor Daemon", "/opt/acmed" },
    };
    for (const auto& [name, text] : stored)
        ASSERT_EQ(RunPellamCli({ "settings", "set", name, text }).status, 0);

    const std::vector<std::string> floating = { "make", "--feature", "f", "--permanent", "--type",
        "floating", "--count", "2", "--server-name", "s", "--server-hostid", "h" };
    CliRun result = RunPellamCli(floating);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
        "SERVER s h SPX:01:02 TCP:27000\r\n"
        "DAEMON acme /opt/acmed\r\n"
        "FEATURE f acme 3.1 1-jan-0 2 start:1-jan-2027 DUP_GROUP=U  VENDOR_STRING=\"info\" \r\n");

    // A given key wins, even an empty one; an empty version is written only
    // by force.
    const std::string line
        = "{\"feature\":\"f\",\"type\":1,\"count\":\"2\",\"serverName\":\"s\","
          "\"serverHostId\":\"h\",\"version\":\"\",\"startDate\":\"today\","
          "\"sharing\":\"none\",\"vendorInfo\":\"\",\"port\":\"1\",\"spxAddress\":\"\","
          "\"vendorName\":\"other\",\"daemonPath\":\"\"}";
    result = RunPellamCli({ "make", "--input", "-", "--force" }, line);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
        "pellam-cli: line 1: \"version\" is empty, so the line has two blanks in a row; a licence "
        "server would read \"1-jan-0\" as the version (written anyway: --force)\n"
        "pellam-cli: line 1: warning: \"daemonPath\" is empty\n");
    EXPECT_EQ(result.out,
        "SERVER s h 1\r\n"
        "DAEMON other \r\n"
        "FEATURE f other  1-jan-0 2 0  \r\n");
}

TEST_F(CliTest, StoredStartDateOfTheWrongFormIsDropped)
{
    // `settings set` refuses such a date; it can only come from elsewhere.
    fs::create_directories(HivePath().parent_path());
    WriteBytes(HivePath(),
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\n"
        "\"Start Date\"=\"32-jan-1999\"\n");
    const CliRun result = RunPellamCli({ "make", "--feature", "f", "--permanent" });
    EXPECT_EQ(result.out, "FEATURE f unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
}

TEST_F(CliTest, DamagedSettingsAreNeverRewritten)
{
    fs::create_directories(HivePath().parent_path());
    WriteBytes(HivePath(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\n\"Version\"=\"9\"\n");
    const std::string before = ReadBytes(HivePath());

    CliRun result = RunPellamCli({ "settings", "set", "Vendor Name", "acme" });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("system.reg:3: "), std::string::npos) << result.err;

    result = RunPellamCli({ "settings" });
    EXPECT_EQ(result.status, 1);

    // Making entries still works, on the defaults, with a warning.
    result = RunPellamCli({ "make", "--feature", "f", "--permanent" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "FEATURE f unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_NE(result.err.find("warning"), std::string::npos);
    EXPECT_EQ(ReadBytes(HivePath()), before);
}

TEST_F(CliTest, EveryFlagAndItsJsonKeyGiveTheSameField)
{
    // Each field gets a text of its own, so a flag or key wired to the wrong
    // field shows in the line.
    const std::string expected = "SERVER host hid SPX:spx TCP:port\r\n"
                                 "DAEMON vendor /daemon\r\n"
                                 "FEATURE feat vendor ver 1-jan-30 count start:2-feb-31 "
                                 "DUP_GROUP=H  VENDOR_STRING=\"info\" \r\n";
    const CliRun flags = RunPellamCli({ "make", "--feature", "feat", "--expiration", "1-jan-30",
        "--count", "count", "--server-name", "host", "--server-hostid", "hid", "--type", "floating",
        "--hostid", "unused", "--version", "ver", "--start-date", "2-feb-31", "--sharing", "host",
        "--port", "port", "--spx", "spx", "--vendor", "vendor", "--daemon-path", "/daemon",
        "--vendor-info", "info", "--force" });
    EXPECT_EQ(flags.status, 0) << flags.err;
    EXPECT_EQ(flags.out, expected);

    const CliRun json = RunPellamCli({ "make", "--input", "-", "--force" },
        R"({"feature":"feat","expiration":"1-jan-30","count":"count","serverName":"host",)"
        R"("serverHostId":"hid","type":"floating","hostId":"unused","version":"ver",)"
        R"("startDate":"2-feb-31","sharing":"Host","port":"port","spxAddress":"spx",)"
        R"("vendorName":"vendor","daemonPath":"/daemon","vendorInfo":"info"})");
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, expected);
}

TEST_F(CliTest, DashAsOutputIsStandardOutput)
{
    const CliRun result = RunPellamCli({ "make", "--feature", "a", "--permanent", "-o", "-" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "FEATURE a unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_FALSE(fs::exists(m_dir / "-"));
}

TEST_F(CliTest, JsonNumbersAreTakenAsWrittenAndAByteOrderMarkIsSkipped)
{
    const std::string input = "\xEF\xBB\xBF"
                              R"({"feature":"a","type":1,"count":10,"serverName":"s",)"
                              R"("serverHostId":"h","port":27000,"version":1.000,"days":5})"
                              "\n"
                              R"({"feature":"b","type":1,"count":-2.5e3})";
    const CliRun result = RunPellamCli({ "make", "--input", "-", "--force" }, input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
        "pellam-cli: line 1: warning: \"daemonPath\" is empty\n"
        "pellam-cli: line 2: \"count\": \"-2.5e3\" is not a whole number above 0 (written "
        "anyway: --force)\n");
    EXPECT_EQ(result.out,
        "SERVER s h 27000\r\n"
        "DAEMON unknown \r\n"
        "FEATURE a unknown 1.000 2-jan-2027 10 0  \r\n"
        "FEATURE b unknown 1.000 1-jan-0 -2.5e3 0  \r\n");
}

struct DaysCase {
    const char* name;
    sys_days today;
    const char* days;
    const char* expiration;
};

class CliDays : public CliTest, public ::testing::WithParamInterface<DaysCase> { };

TEST_P(CliDays, CountFromTodayWithALowerCaseMonth)
{
    const CliRun result = RunPellamCli(
        { "make", "--feature", "a", "--days", GetParam().days }, {}, GetParam().today);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
        "FEATURE a unknown 1.000 " + std::string(GetParam().expiration) + " 0 0 HOSTID=DEMO \r\n");
}

INSTANTIATE_TEST_SUITE_P(Dates, CliDays,
    ::testing::Values(DaysCase { "Today", kTestToday, "0", "28-dec-2026" },
        DaysCase { "IntoTheNextYear", kTestToday, "5", "2-jan-2027" },
        DaysCase { "LeapDay", sys_days(year(2028) / February / 28), "1", "29-feb-2028" },
        DaysCase { "NoLeapDay", sys_days(year(2027) / February / 28), "1", "1-mar-2027" },
        DaysCase { "AYear", sys_days(year(2027) / January / 31), "365", "31-jan-2028" },
        DaysCase { "LastDayOfYear9999", sys_days(year(9999) / December / 30), "1", "31-dec-9999" }),
    [](const auto& info) { return std::string(info.param.name); });

struct CsvCase {
    const char* name;
    const char* csv;
    const char* out;
    const char* err = ""; // what make says about the entries it writes
};

class CliCsv : public CliTest, public ::testing::WithParamInterface<CsvCase> { };

TEST_P(CliCsv, ComposesOneEntryARow)
{
    WriteBytes(m_dir / "customers.csv", GetParam().csv);
    const CliRun result = RunPellamCli({ "make", "--input", "customers.csv", "--force" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(result.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Files, CliCsv,
    ::testing::Values(CsvCase { "EmptyCellsAreAbsent",
                          "feature,type,count,serverName,serverHostId,expiration,version,days\r\n"
                          "a,floating,10,s,h,,,\r\n"
                          "b,demo,,,,1-jan-30,2.0,\r\n"
                          "c,,,,,,,3\r\n",
                          "SERVER s h \r\nDAEMON unknown \r\n"
                          "FEATURE a unknown 1.000 1-jan-0 10 0  \r\n"
                          "FEATURE b unknown 2.0 1-jan-30 0 0 HOSTID=DEMO \r\n"
                          "FEATURE c unknown 1.000 31-dec-2026 0 0 HOSTID=DEMO \r\n",
                          "pellam-cli: line 2: warning: \"port\" is empty\n"
                          "pellam-cli: line 2: warning: \"daemonPath\" is empty\n"
                          "pellam-cli: line 3: warning: \"expiration\": \"1-jan-30\" has a "
                          "two-digit year; a licence server may read it in another century than "
                          "meant\n" },
        CsvCase { "QuotedCellsAndBlanksKept",
            "vendorInfo,feature\n"
            "\"Acme, \"\"Ltd\"\"\", draw \n",
            "FEATURE  draw  unknown 1.000 1-jan-0 0 0 HOSTID=DEMO "
            "VENDOR_STRING=\"Acme, \"Ltd\"\" \r\n",
            "pellam-cli: line 2: \"vendorInfo\": \"Acme, \"Ltd\"\" holds a double quote; a "
            "licence server would end the vendor string there (written anyway: --force)\n" },
        CsvCase { "ByteOrderMarkBlankRowsAndNoLastLineEnd",
            "\xEF\xBB\xBF"
            "feature,type,,\n\n,,,\na,run-anywhere,,\nb,3",
            "FEATURE a unknown 1.000 1-jan-0 0 0 HOSTID=ANY \r\n"
            "FEATURE b unknown 1.000 1-jan-0 0 0 HOSTID=ANY \r\n" },
        CsvCase { "FewerCellsThanTheHeader", "feature,type,hostId\na\nb,node-locked,0a0b\n",
            "FEATURE a unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n"
            "FEATURE b unknown 1.000 1-jan-0 0 0 HOSTID=0a0b \r\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, FormatFlagChoosesTheReader)
{
    const CliRun csv = RunPellamCli({ "make", "--input", "-", "--format", "csv" }, "feature\nx\n");
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "FEATURE x unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");

    WriteBytes(m_dir / "lines.CSV", "{\"feature\":\"y\"}\n");
    const CliRun jsonl = RunPellamCli({ "make", "--input", "lines.CSV", "--format", "jsonl" });
    EXPECT_EQ(jsonl.status, 0) << jsonl.err;
    EXPECT_EQ(jsonl.out, "FEATURE y unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");

    // Without the flag the name's ending decides, in any letter case.
    EXPECT_EQ(RunPellamCli({ "make", "--input", "lines.CSV" }).status, 2);
}

struct CsvErrorCase {
    const char* name;
    const char* csv;
    int status;
    const char* err;
};

class CliCsvError : public CliTest, public ::testing::WithParamInterface<CsvErrorCase> { };

TEST_P(CliCsvError, NamesLineAndColumn)
{
    const CliRun result = RunPellamCli(
        { "make", "--input", "-", "--format", "csv", "-o", "out.lic" }, GetParam().csv);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_FALSE(fs::exists(m_dir / "out.lic"));
}

INSTANTIATE_TEST_SUITE_P(Files, CliCsvError,
    ::testing::Values(CsvErrorCase { "UnknownHeaderKey", "feature,colour\na,red\n", 2,
                          "pellam-cli: line 1, column 2: unknown key \"colour\" in the header\n" },
        CsvErrorCase { "HeaderKeyTwice", "feature,type,feature\n", 2,
            "pellam-cli: line 1, column 3: key \"feature\" given twice in the header\n" },
        CsvErrorCase { "BadType", "feature,type\na,demo\nb,server\n", 2,
            "pellam-cli: line 3, column 2: key \"type\": unknown licence type \"server\" "
            "(expected demo, floating, node-locked, run-anywhere or 0 to 3)\n" },
        CsvErrorCase { "CellBeyondTheHeader", "feature,\na,b\n", 2,
            "pellam-cli: line 2, column 2: a cell in a column that the header does not name\n" },
        CsvErrorCase { "QuoteInsideAnUnquotedCell", "feature,vendorInfo\na,b\"c\n", 2,
            "pellam-cli: line 2, column 2: malformed CSV: error parsing data while strict "
            "checking enabled\n" },
        CsvErrorCase { "QuotedCellNeverClosed", "feature,vendorInfo\na,\"b\nc\n", 2,
            "pellam-cli: line 2, column 2: a quoted cell is not closed (error parsing data "
            "while strict checking enabled)\n" },
        CsvErrorCase { "RefusedRowNamesTheLineItStartsOn", "feature,type\n\n,floating\n", 1,
            "pellam-cli: line 3: needs \"feature\"\n" },
        CsvErrorCase { "LineBreakInAQuotedCell", "feature,vendorName\na,b\n\nc,\"two\nlines\"\n", 1,
            "pellam-cli: line 4: The field \"Vendor Name\" must not contain a line break.\n" }),
    [](const auto& info) { return std::string(info.param.name); });

struct MessageCase {
    const char* name;
    std::vector<std::string> args;
    const char* says; // a part of the message
};

class CliMessages : public CliTest, public ::testing::WithParamInterface<MessageCase> { };

TEST_P(CliMessages, UsageErrorsStartWithTheProgramName)
{
    const CliRun result = RunPellamCli(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("pellam-cli: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Arguments, CliMessages,
    ::testing::Values(MessageCase { "NoCommand", {}, "A subcommand is required" },
        MessageCase { "UnknownCommand", { "frobnicate" }, "'pellam-cli help'" },
        MessageCase { "UnknownFlag", { "make", "--colour", "red" }, "'pellam-cli help make'" },
        MessageCase { "MissingValue", { "make", "--count" }, "--count" },
        MessageCase { "BadFormat", { "make", "--input", "-", "--format", "xml" }, "xml" },
        MessageCase { "FormatWithoutInput", { "make", "--format", "csv" }, "--input" },
        MessageCase { "DaysAndExpiration",
            { "make", "--feature", "a", "--days", "3", "--expiration", "1-jan-30" }, "--days" },
        MessageCase { "DaysAndPermanent",
            { "make", "--feature", "a", "--days", "3", "--permanent" }, "--permanent" },
        MessageCase { "DaysNotANumber", { "make", "--feature", "a", "--days", "3d" },
            "\"3d\" is not a number of days" },
        MessageCase { "DaysWithASign", { "make", "--feature", "a", "--days", "+3" },
            "\"+3\" is not a number of days" },
        MessageCase { "DaysPastTheLastYear", { "make", "--feature", "a", "--days", "3000000" },
            "passes the year 9999" },
        MessageCase { "BadTypeFlag", { "make", "--feature", "a", "--type", "server" },
            "--type: unknown licence type \"server\"" },
        MessageCase { "HelpOfNoCommand", { "help", "frobnicate" }, "no command \"frobnicate\"" },
        MessageCase {
            "HelpOfNoSubcommand", { "help", "settings", "frob" }, "no command \"settings frob\"" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, HelpShowsPlaceholdersAndExamples)
{
    const CliRun makeHelp = RunPellamCli({ "make", "--help" });
    EXPECT_EQ(makeHelp.status, 0);
    for (const char* shown : { "--expiration DATE", "--count N", "--days N", "-o,--output FILE",
             "--type TYPE", "Examples:", "pellam-cli make --input customers.csv" })
        EXPECT_NE(makeHelp.out.find(shown), std::string::npos) << shown << "\n" << makeHelp.out;

    const CliRun helpMake = RunPellamCli({ "help", "make" });
    EXPECT_EQ(helpMake.status, 0) << helpMake.err;
    EXPECT_EQ(helpMake.out, makeHelp.out);

    const CliRun help = RunPellamCli({ "help" });
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, RunPellamCli({ "--help" }).out);
    EXPECT_NE(help.out.find("Examples:"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("make"), std::string::npos) << help.out;

    // A command's command, as its own --help shows it.
    const CliRun helpGet = RunPellamCli({ "help", "settings", "get" });
    EXPECT_EQ(helpGet.status, 0) << helpGet.err;
    EXPECT_EQ(helpGet.out, RunPellamCli({ "settings", "get", "--help" }).out);
    EXPECT_NE(helpGet.out.find("Usage: pellam-cli settings get"), std::string::npos) << helpGet.out;

    // The program's examples are of make; they are not shown as another
    // command's own.
    for (const char* command : { "check", "read", "settings" }) {
        const CliRun commandHelp = RunPellamCli({ "help", command });
        EXPECT_EQ(commandHelp.out.find("pellam-cli make --feature"), std::string::npos)
            << commandHelp.out;
    }
}

} // namespace
