// pellam-cli settings end to end: the listing with its defaults, get, set of
// several values at once, unset, JSON, texts with line breaks, and the
// refusals that leave the hive as it was.
#include "support/FileBytes.h"
#include "support/FileWatch.h"
#include "support/RunPellamCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kFreshListing = "Start Date=\"\" (default)\n"
                                  "Vendor Data=\"\" (default)\n"
                                  "Version=\"1.000\" (default)\n"
                                  "License Sharing=\"\" (default)\n"
                                  "TCP/IP Port=\"\" (default)\n"
                                  "SPX Address=\"\" (default)\n"
                                  "Vendor Daemon=\"\" (default)\n"
                                  "Vendor Name=\"unknown\" (default)\n"
                                  "Register=\"\" (default)\n";

class SettingsCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1); }

    fs::path HivePath() const { return m_dir / "pellam32/system.reg"; }

    CliRun Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "settings");
        return RunPellamCli(std::move(args));
    }

    // Runs a command that must succeed without a word on standard error.
    std::string Ok(std::vector<std::string> args)
    {
        const CliRun result = Run(std::move(args));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }

    CTempDir m_dir;
};

} // namespace

TEST_F(SettingsCommandTest, FreshListingShowsEveryValueWithItsDefaultAndCreatesNothing)
{
    EXPECT_EQ(Ok({}), kFreshListing);
    EXPECT_EQ(Ok({ "get", "version" }), "1.000\n");
    EXPECT_EQ(Ok({ "get", "Vendor Name" }), "unknown\n");
    EXPECT_EQ(Ok({ "--json" }),
        "{\"name\":\"Start Date\",\"text\":\"\",\"default\":true}\n"
        "{\"name\":\"Vendor Data\",\"text\":\"\",\"default\":true}\n"
        "{\"name\":\"Version\",\"text\":\"1.000\",\"default\":true}\n"
        "{\"name\":\"License Sharing\",\"text\":\"\",\"default\":true}\n"
        "{\"name\":\"TCP/IP Port\",\"text\":\"\",\"default\":true}\n"
        "{\"name\":\"SPX Address\",\"text\":\"\",\"default\":true}\n"
        "{\"name\":\"Vendor Daemon\",\"text\":\"\",\"default\":true}\n"
        "{\"name\":\"Vendor Name\",\"text\":\"unknown\",\"default\":true}\n"
        "{\"name\":\"Register\",\"text\":\"\",\"default\":true}\n");
    EXPECT_FALSE(fs::exists(m_dir / "pellam32"));
}

TEST_F(SettingsCommandTest, SetStoresSeveralValuesInOneReplacementOfTheHive)
{
    ASSERT_EQ(Ok({ "set", "Version", "2.5" }), "");
    CFileWatch watch(HivePath().parent_path(), "system.reg");

    // Names in any letter case; a known one is stored in its own spelling.
    ASSERT_EQ(Ok({ "set", "vendor name", "Acme", "VERSION", "2.6", "TCP/IP Port", "27000",
                  "License Sharing", "user and host" }),
        "");
    EXPECT_EQ(watch.Replacements(), 1);

    EXPECT_EQ(Ok({}),
        "Start Date=\"\" (default)\n"
        "Vendor Data=\"\" (default)\n"
        "Version=\"2.6\"\n"
        "License Sharing=\"user and host\"\n"
        "TCP/IP Port=\"27000\"\n"
        "SPX Address=\"\" (default)\n"
        "Vendor Daemon=\"\" (default)\n"
        "Vendor Name=\"Acme\"\n"
        "Register=\"\" (default)\n");
    EXPECT_EQ(Ok({ "get", "VENDOR NAME" }), "Acme\n");
    EXPECT_NE(ReadBytes(HivePath()).find("\"Vendor Name\"=\"Acme\"\n"), std::string::npos);
    EXPECT_EQ(watch.Replacements(), 0) << "reading replaces nothing";
}

TEST_F(SettingsCommandTest, TextsWithLineBreaksAndQuotesStayOnOneLine)
{
    // Under a name the program does not read: the values it reads refuse
    // such a text, as an entry could not hold it.
    const std::string text = "two\nlines \"quoted\" back\\slash\ttab\r";
    Ok({ "set", "--force", "Notes", text });
    const std::string listing = Ok({});
    EXPECT_NE(listing.find("\nNotes=\"two\\nlines \\\"quoted\\\" back\\\\slash\\ttab\\r\"\n"),
        std::string::npos)
        << listing;
    EXPECT_NE(Ok({ "--json" })
                  .find("{\"name\":\"Notes\",\"text\":\"two\\nlines \\\"quoted\\\" "
                        "back\\\\slash\\ttab\\r\",\"default\":false}\n"),
        std::string::npos);
    // For scripts, get gives the text as it is.
    EXPECT_EQ(Ok({ "get", "Notes" }), text + "\n");
}

// make reads every stored value it needs from one parse of the hive.
TEST_F(SettingsCommandTest, MakeReadsTheHiveOnce)
{
    Ok({ "set", "Vendor Name", "acme", "Version", "2.0", "TCP/IP Port", "27000" });
    CFileWatch watch(HivePath().parent_path(), "system.reg");
    const CliRun result = RunPellamCli({ "make", "--feature", "f", "--permanent" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "FEATURE f acme 2.0 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_EQ(watch.Opens(), 1);
    EXPECT_EQ(watch.Replacements(), 0);
}

TEST_F(SettingsCommandTest, UnsetBringsBackTheDefault)
{
    Ok({ "set", "Version", "2.0", "SPX Address", "0a0b", "Vendor Data", "x" });
    CFileWatch watch(HivePath().parent_path(), "system.reg");
    EXPECT_EQ(Ok({ "unset", "version", "SPX Address" }), "");
    EXPECT_EQ(watch.Replacements(), 1);
    EXPECT_EQ(Ok({ "get", "Version" }), "1.000\n");
    const std::string listing = Ok({});
    EXPECT_NE(listing.find("SPX Address=\"\" (default)\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Vendor Data=\"x\"\n"), std::string::npos) << listing;

    // A value that is not stored needs no change.
    EXPECT_EQ(Ok({ "unset", "Version" }), "");
    EXPECT_EQ(watch.Replacements(), 0);
}

TEST_F(SettingsCommandTest, ForceStoresAValueTheProgramDoesNotRead)
{
    CliRun result = Run({ "set", "Colour", "red" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("pellam-cli: the program reads no value \"Colour\"; it reads "
                               "\"Start Date\", \"Vendor Data\", \"Version\"",
                  0),
        0u)
        << result.err;
    EXPECT_NE(result.err.find("--force"), std::string::npos);
    EXPECT_FALSE(fs::exists(HivePath()));

    Ok({ "set", "--force", "Colour", "red" });
    EXPECT_EQ(Ok({}), kFreshListing + "Colour=\"red\"\n");
    EXPECT_EQ(Ok({ "get", "colour" }), "red\n");
    Ok({ "unset", "Colour" });
    EXPECT_EQ(Ok({}), kFreshListing);
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* reason; // the start of the first error line, after "pellam-cli: "
};

class SettingsRefusalTest : public SettingsCommandTest,
                            public ::testing::WithParamInterface<RefusalCase> { };

// Every refusal exits 1, says why, and leaves the hive byte for byte as it
// was, even when other values of the same command were fine.
TEST_P(SettingsRefusalTest, RefusesWithTheReasonAndStoresNothing)
{
    Ok({ "set", "Version", "2.0" });
    const std::string before = ReadBytes(HivePath());

    std::vector<std::string> args = { "set", "Vendor Data", "fine" };
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliRun result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind(std::string("pellam-cli: ") + GetParam().reason, 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("pellam-cli: nothing was stored\n"), std::string::npos);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(HivePath()), before);
    EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Set, SettingsRefusalTest,
    ::testing::Values(
        RefusalCase { "VendorNameWithABlank", { "Vendor Name", "Acme Ltd" },
            "\"Vendor Name\" \"Acme Ltd\" holds a blank; a licence server would read \"Ltd\" as "
            "the version" },
        RefusalCase { "VendorNameWithATab", { "vendor name", "Acme\tLtd" },
            "\"Vendor Name\" \"Acme\\tLtd\" holds a blank" },
        // What make would refuse in an entry, with the same reason.
        RefusalCase { "QuoteInTheVendorData", { "Vendor Data", "say \"hi\"" },
            "\"Vendor Data\" \"say \"hi\"\" holds a double quote; a licence server would end the "
            "vendor string there" },
        RefusalCase { "VersionEndsWithABlank", { "Version", "2.0 " },
            "\"Version\" \"2.0 \" ends with a blank" },
        RefusalCase { "EscapeInTheSpxAddress", { "SPX Address", "01\x1b[2J" },
            "\"SPX Address\" \"01\\x1b[2J\" holds the control character \\x1b" },
        RefusalCase { "StartDateInYearZero", { "Start Date", "15-mar-00" },
            "\"Start Date\" \"15-mar-00\" has an all-zero year" },
        RefusalCase { "StartDateNoSuchDay", { "Start Date", "31-feb-2028" },
            "\"Start Date\" \"31-feb-2028\" is no date: that month has 29 days" },
        RefusalCase { "SharingNoneOfTheFive", { "License Sharing", "everyone" },
            "\"License Sharing\" must be None, User, Host, User and Host or Site, not "
            "\"everyone\"" },
        RefusalCase { "SharingEmpty", { "License Sharing", "" }, "\"License Sharing\" must be" },
        RefusalCase { "StartDateOutOfForm", { "Start Date", "32-jan-1999" },
            "\"Start Date\" \"32-jan-1999\" is not a date of the form dd-mmm-yyyy, such as "
            "31-dec-2027" },
        RefusalCase { "StartDateIsoNoSuchDay", { "Start Date", "2028-02-30" },
            "\"Start Date\" \"2028-02-30\" is no date" },
        RefusalCase { "StartDateIsoYearZero", { "Start Date", "0000-03-01" },
            "\"Start Date\" \"0000-03-01\" is no date: there is no year 0" },
        RefusalCase {
            "StartDateToday", { "Start Date", "today" }, "\"Start Date\" \"today\" is not a date" },
        RefusalCase { "PortWord", { "TCP/IP Port", "http" },
            "\"TCP/IP Port\" \"http\" is not a number from 1 to 65535" },
        RefusalCase { "PortZero", { "TCP/IP Port", "0" }, "\"TCP/IP Port\" \"0\" is not" },
        RefusalCase {
            "PortTooLarge", { "TCP/IP Port", "65536" }, "\"TCP/IP Port\" \"65536\" is not" },
        RefusalCase { "PortSigned", { "TCP/IP Port", "+80" }, "\"TCP/IP Port\" \"+80\" is not" },
        RefusalCase { "ForceDoesNotPassABadValue", { "--force", "TCP/IP Port", "0" },
            "\"TCP/IP Port\" \"0\" is not" },
        RefusalCase {
            "UnknownName", { "Vendor", "acme" }, "the program reads no value \"Vendor\"" },
        // A secret never goes into the plain-text settings file, forced or not.
        RefusalCase { "RegisterWithAPassword",
            { "Register", "postgresql://desk:s3cret@db.example/licences" },
            "\"Register\": the address holds a password" },
        RefusalCase { "RegisterWithAPasswordParameter",
            { "register", "postgres://desk@db.example/licences?password=s3cret" },
            "\"Register\": the address holds a password" },
        RefusalCase { "ForceDoesNotStoreAPassword",
            { "--force", "Register", "postgresql://desk:s3cret@db.example/licences" },
            "\"Register\": the address holds a password" },
        RefusalCase { "RegisterRelativeFile", { "Register", "register.db" },
            "\"Register\": it is neither a postgresql:// address nor the absolute path" }),
    [](const auto& test) { return std::string(test.param.name); });

// A listing longer than the buffer it is made in comes out whole and in
// stored order, as text and as JSON.
TEST_F(SettingsCommandTest, LongListingComesOutWhole)
{
    std::vector<std::string> args = { "set", "--force" };
    std::string expected = kFreshListing;
    std::string expectedJson;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "Imported " + std::to_string(i);
        const std::string text
            = "a text of some length with a \"quote\" in it: " + std::to_string(i);
        args.push_back(name);
        args.push_back(text);
        expected += name
            + "=\"a text of some length with a \\\"quote\\\" in it: " + std::to_string(i) + "\"\n";
        expectedJson += "{\"name\":\"" + name
            + "\",\"text\":\"a text of some length with a \\\"quote\\\" in it: " + std::to_string(i)
            + "\",\"default\":false}\n";
    }
    Ok(args);
    const std::string listing = Ok({});
    ASSERT_GT(listing.size(), 3u * 64 * 1024);
    EXPECT_EQ(listing, expected);
    const std::string json = Ok({ "--json" });
    EXPECT_EQ(json.substr(json.size() - expectedJson.size()), expectedJson);
}

TEST_F(SettingsCommandTest, WellFormedEdgeValuesAreStored)
{
    Ok({ "set", "TCP/IP Port", "65535", "Start Date", "31-Dec-99", "License Sharing", "SITE",
        "Vendor Name", "acme_2" });
    EXPECT_EQ(Ok({ "get", "TCP/IP Port" }), "65535\n");
    Ok({ "set", "TCP/IP Port", "1" });
    EXPECT_EQ(Ok({ "get", "TCP/IP Port" }), "1\n");

    // A start date in ISO form, as a spreadsheet or a script writes it, is
    // stored in the licence's own form, as make takes it.
    Ok({ "set", "Start Date", "2028-03-01" });
    EXPECT_EQ(Ok({ "get", "Start Date" }), "1-mar-2028\n");
}

TEST_F(SettingsCommandTest, MistakenNamesAndArgumentsFail)
{
    // A name the program does not read is a mistaken command line.
    CliRun result = Run({ "get", "Colour" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err.rfind("pellam-cli: no value \"Colour\" is stored; the program reads", 0), 0u)
        << result.err;

    result = Run({ "unset", "Colour" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind("pellam-cli: no value \"Colour\"", 0), 0u) << result.err;

    result = Run({ "set", "Version", "2.0", "Vendor Name" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
        "pellam-cli: settings set takes pairs of NAME TEXT; \"Vendor Name\" has "
        "no text\n");
    EXPECT_FALSE(fs::exists(HivePath()));
}

TEST_F(SettingsCommandTest, DamagedHiveIsReportedAndLeftAlone)
{
    fs::create_directories(HivePath().parent_path());
    std::ofstream(HivePath()) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\n";
    const std::string before = ReadBytes(HivePath());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             {}, { "get", "Version" }, { "set", "Version", "2.0" }, { "unset", "Version" } }) {
        const CliRun result = Run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
            "pellam-cli: " + HivePath().string()
                + ":3: a key line that is not [path] with non-empty levels\n");
    }
    EXPECT_EQ(ReadBytes(HivePath()), before);
}

// A hive as registry editors write it by hand or on another system: comment
// lines, blanks around "=", CR LF line ends, a removed value, and a port kept
// as a dword, which every command reads as the number it holds.
TEST_F(SettingsCommandTest, HiveFromARegistryEditorIsReadAsItImports)
{
    fs::create_directories(HivePath().parent_path());
    std::ofstream(HivePath())
        << "REGEDIT4\r\n\r\n"
           "; exported for the licensing desk\r\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\r\n"
           "\"TCP/IP Port\"=dword:00006978\r\n"
           "\"Vendor Name\" = \"acme\"\r\n"
           "\"Version\"=\"9.9\"\r\n"
           "\"Version\"=-\r\n";
    EXPECT_EQ(Ok({ "get", "TCP/IP Port" }), "27000\n");
    EXPECT_EQ(Ok({}),
        "Start Date=\"\" (default)\n"
        "Vendor Data=\"\" (default)\n"
        "Version=\"1.000\" (default)\n"
        "License Sharing=\"\" (default)\n"
        "TCP/IP Port=\"27000\"\n"
        "SPX Address=\"\" (default)\n"
        "Vendor Daemon=\"\" (default)\n"
        "Vendor Name=\"acme\"\n"
        "Register=\"\" (default)\n");
    const CliRun made = RunPellamCli({ "make", "--feature", "f", "--permanent", "--type",
        "floating", "--count", "1", "--server-name", "s", "--server-hostid", "h" });
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out.rfind("SERVER s h 27000\r\n", 0), 0u) << made.out;

    // A save keeps the dword as it is and writes what it stores as a text.
    Ok({ "set", "SPX Address", "0a0b" });
    const std::string saved = ReadBytes(HivePath());
    EXPECT_NE(saved.find("\"TCP/IP Port\"=dword:00006978\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"SPX Address\"=\"0a0b\"\n"), std::string::npos) << saved;
    Ok({ "set", "TCP/IP Port", "27001" });
    EXPECT_NE(ReadBytes(HivePath()).find("\"TCP/IP Port\"=\"27001\"\n"), std::string::npos);
}

// A name or text holding control characters, from a hand-edited hive or an
// argument, is shown escaped in the listing and in every message: it can
// neither drive the terminal nor pass for a line of its own.
TEST_F(SettingsCommandTest, ControlCharactersAreShownEscaped)
{
    const std::string name = "Bad\x1b[2J\rName";
    const std::string text = "v\x1b]0;title\x07x\r";
    Ok({ "set", "--force", name, text, "Two\nLines", "x" });

    const std::string listing = Ok({});
    EXPECT_NE(listing.find("\nBad\\x1b[2J\\rName=\"v\\x1b]0;title\\x07x\\r\"\n"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("\nTwo\\nLines=\"x\"\n"), std::string::npos) << listing;
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 11) << "one line per value";
    const std::string json = Ok({ "--json" });
    EXPECT_NE(
        json.find("{\"name\":\"Bad\\u001b[2J\\rName\",\"text\":\"v\\u001b]0;title\\u0007x\\r\""),
        std::string::npos)
        << json;

    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        { { "get", "No\x1b[2Jpe\r" },
            "pellam-cli: no value \"No\\x1b[2Jpe\\r\" is stored; the program reads" },
        { { "unset", "No\x1b[2Jpe\r" }, "pellam-cli: no value \"No\\x1b[2Jpe\\r\" is stored" },
        { { "set", "Colour\x1b[2J\r", "x" },
            "pellam-cli: the program reads no value \"Colour\\x1b[2J\\r\"" },
        { { "set", "Start Date", "1-jan\x1b[2J\r" }, "pellam-cli: \"Start Date\"" },
        { { "set", "Version", "2", "Name\x1b[2J\r" },
            "pellam-cli: settings set takes pairs of NAME TEXT; \"Name\\x1b[2J\\r\" has no text" },
    };
    for (const auto& [args, start] : refusals) {
        SCOPED_TRACE(args[0]);
        const CliRun result = Run(args);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
        EXPECT_EQ(result.err.find_first_of("\x1b\r"), std::string::npos) << result.err;
    }
}

// Output that cannot be written is a failure, said as such: the listing, its
// JSON and a value's text into a full device.
TEST_F(SettingsCommandTest, OutputThatCannotBeWrittenFails)
{
    Ok({ "set", "Vendor Name", "acme" });
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "settings" }, { "settings", "--json" }, { "settings", "get", "Vendor Name" } }) {
        SCOPED_TRACE(args.size() > 1 ? args[1] : args[0]);
        std::ofstream full("/dev/full");
        if (!full)
            GTEST_SKIP() << "no /dev/full here";
        std::vector<const char*> argv = { "pellam-cli" };
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        std::istringstream in;
        std::ostringstream err;
        EXPECT_EQ(RunCli(int(argv.size()), argv.data(), in, full, err, kTestToday), 1);
        EXPECT_EQ(err.str(),
            std::string("pellam-cli: cannot write to standard output: ") + std::strerror(ENOSPC)
                + "\n");
    }
}

// Each command reads the hive once, however many values it reads, and one
// that changes values replaces it once.
TEST_F(SettingsCommandTest, EachCommandReadsTheHiveOnce)
{
    Ok({ "set", "Vendor Name", "acme", "Version", "2.0" });
    CFileWatch watch(HivePath().parent_path(), "system.reg");
    const std::vector<std::vector<std::string>> commands = { {}, { "--json" }, { "get", "Version" },
        { "set", "Version", "2.1", "Vendor Data", "x" }, { "unset", "Version", "Vendor Data" } };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args.empty() ? "listing" : args[0]);
        Ok(args);
        EXPECT_EQ(watch.Opens(), 1);
        EXPECT_EQ(watch.Replacements(), args.size() > 2 ? 1 : 0);
    }
}

// The register's address is stored as given when it holds no password, and
// pointed to ~/.pgpass when it does; one written into the hive by hand is
// listed with its password masked.
TEST_F(SettingsCommandTest, TheRegisterAddressKeepsNoPassword)
{
    const std::string uri = "postgresql://desk@db.example:5432/licences?sslmode=require";
    Ok({ "set", "Register", uri });
    EXPECT_EQ(Ok({ "get", "Register" }), uri + "\n");

    const CliRun refused
        = Run({ "set", "Register", "postgresql://desk:pa%73s@db.example/licences" });
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("~/.pgpass"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("PGPASSWORD"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("pa%73s"), std::string::npos) << refused.err;
    EXPECT_EQ(Ok({ "get", "Register" }), uri + "\n");

    std::string hive = ReadBytes(HivePath());
    const std::string stored = "\"Register\"=\"" + uri + "\"";
    ASSERT_NE(hive.find(stored), std::string::npos) << hive;
    hive.replace(hive.find(stored), stored.size(),
        "\"Register\"=\"postgresql://desk:hunter2@db.example/licences\"");
    WriteBytes(HivePath(), hive);
    for (const std::vector<std::string>& args :
        { std::vector<std::string> {}, { "--json" }, { "get", "Register" } }) {
        const std::string shown = Ok(args);
        EXPECT_EQ(shown.find("hunter2"), std::string::npos) << shown;
        EXPECT_NE(shown.find("postgresql://desk:********@db.example/licences"), std::string::npos)
            << shown;
    }
}
