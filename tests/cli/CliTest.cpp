// pellam-cli end to end: arguments in, the exact bytes out, real files on disk.
#include "cli/Cli.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

CliResult RunPellamCli(std::vector<std::string> args, const std::string& input = std::string())
{
    args.insert(args.begin(), "pellam-cli");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = RunCli(int(argv.size()), argv.data(), in, out, err);
    return { status, out.str(), err.str() };
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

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
    const CliResult result = RunPellamCli(args);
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
            { "--feature", "draw", "--permanent", "--type", "RUN-ANYWHERE", "--vendor-info",
                "a b", "--start-date", "1-jan-2027" },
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
    const CliResult result = RunPellamCli({ "make", "--input", "-" }, input);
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
    const CliResult result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic" }, input);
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
    const CliResult result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic" }, input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pellam-cli: line 3: needs \"feature\"\n");
    EXPECT_FALSE(fs::exists(m_dir / "out.lic"));

    const CliResult flags = RunPellamCli({ "make", "--feature", "a" });
    EXPECT_EQ(flags.status, 1);
    EXPECT_EQ(flags.out, "");
    EXPECT_EQ(flags.err, "pellam-cli: needs --expiration (a date), or --permanent\n");
}

struct BadLineCase {
    const char* name;
    const char* line;
    const char* error; // what stderr must hold after "pellam-cli: line 2: "
};

class CliBadInput : public CliTest, public ::testing::WithParamInterface<BadLineCase> { };

TEST_P(CliBadInput, IsAUsageErrorNamingLineAndKey)
{
    const std::string input = std::string("{\"feature\":\"ok\"}\n") + GetParam().line + "\n";
    const CliResult result = RunPellamCli({ "make", "--input", "-" }, input);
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
        BadLineCase { "TypeOutOfRange", "{\"type\":4}", "key \"type\": a number must be" },
        BadLineCase {
            "BadSharing", "{\"sharing\":\"User+Host\"}", "key \"sharing\": unknown sharing rule" },
        BadLineCase { "DuplicateKey", "{\"feature\":\"a\",\"feature\":\"b\"}",
            "key \"feature\" given twice" },
        BadLineCase { "NotUtf8", "{\"feature\":\"\xff\"}", "malformed JSON" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, MalformedDateIsRefusedUnlessForced)
{
    const std::vector<std::string> args = { "make", "--feature", "a", "--expiration", "32-jan-98" };
    const CliResult result = RunPellamCli(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
        "pellam-cli: --expiration \"32-jan-98\" is not a date of the form dd-mmm-yyyy, such as "
        "31-dec-2027\n");

    std::vector<std::string> forced = args;
    forced.push_back("--force");
    const CliResult written = RunPellamCli(forced);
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
    CliResult result = with({ "-o", "out.lic" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(m_dir / "out.lic"), text);

    // An existing file is refused without --yes, with the question on stderr.
    WriteFile(m_dir / "out.lic", "old");
    result = with({ "-o", "out.lic" });
    EXPECT_EQ(result.status, 1);
    const std::string question = "The file \"" + (m_dir / "out.lic").string()
        + "\" already exists.\n\nDo you wish to overwrite it?";
    EXPECT_NE(result.err.find(question), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(m_dir / "out.lic"), "old");

    result = with({ "-o", "out.lic", "--yes" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(m_dir / "out.lic"), text);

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
    EXPECT_EQ(ReadFile(deep), text);

    // A directory in the file's place is refused with the design's message.
    result = with({ "-o", (m_dir / "a").string(), "--yes" });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("is not a writable file"), std::string::npos) << result.err;
}

TEST_F(CliTest, InputFileIsRead)
{
    WriteFile(m_dir / "entries.jsonl", "{\"feature\":\"x\",\"type\":\"run-anywhere\"}\n");
    CliResult result = RunPellamCli({ "make", "--input", "entries.jsonl" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "FEATURE x unknown 1.000 1-jan-0 0 0 HOSTID=ANY \r\n");

    result = RunPellamCli({ "make", "--input", "missing.jsonl" });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("missing.jsonl"), std::string::npos);

    result = RunPellamCli({ "make", "--input", m_dir.string() });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Is a directory"), std::string::npos) << result.err;
}

TEST_F(CliTest, EmptyInputWritesNothingAndSucceeds)
{
    const CliResult result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic" }, "\n\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(fs::exists(m_dir / "out.lic"));
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int status;
};

class CliUsage : public CliTest, public ::testing::WithParamInterface<UsageCase> { };

TEST_P(CliUsage, FollowsTheUsualExitStatus)
{
    const CliResult result = RunPellamCli(GetParam().args);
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
    CliResult result = RunPellamCli(floating);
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
    WriteFile(HivePath(),
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\n"
        "\"Start Date\"=\"32-jan-1999\"\n");
    const CliResult result = RunPellamCli({ "make", "--feature", "f", "--permanent" });
    EXPECT_EQ(result.out, "FEATURE f unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
}

TEST_F(CliTest, DamagedSettingsAreNeverRewritten)
{
    fs::create_directories(HivePath().parent_path());
    WriteFile(HivePath(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\n\"Version\"=\"9\"\n");
    const std::string before = ReadFile(HivePath());

    CliResult result = RunPellamCli({ "settings", "set", "Vendor Name", "acme" });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("line 3"), std::string::npos) << result.err;

    result = RunPellamCli({ "settings" });
    EXPECT_EQ(result.status, 1);

    // Making entries still works, on the defaults, with a warning.
    result = RunPellamCli({ "make", "--feature", "f", "--permanent" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "FEATURE f unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_NE(result.err.find("warning"), std::string::npos);
    EXPECT_EQ(ReadFile(HivePath()), before);
}

} // namespace
