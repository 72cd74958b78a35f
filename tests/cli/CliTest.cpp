// pellam-cli end to end: arguments in, the exact bytes out, real files on disk.
#include "cli/CliPrompt.h"
#include "support/FileBytes.h"
#include "support/RunPellamCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using namespace std::chrono;

// A fresh directory for each test, which is also the current directory.
// The stored settings live in the same directory, so every test starts as a
// first run.
class CliTest : public ::testing::Test {
protected:
    // Each test gets its own configuration root, so the settings file under pellam32/system.reg
    // starts absent and nothing is read from or written to the user's real configuration. The
    // overwrite flag 1 replaces any XDG_CONFIG_HOME inherited from the environment.
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", m_temp.Path().c_str(), 1); }

    // This is where the settings end up once XDG_CONFIG_HOME points at the temporary directory.
    // Tests that need odd or damaged settings write this file by hand instead of going through
    // `settings set`.
    fs::path HivePath() const { return m_dir / "pellam32" / "system.reg"; }

    // Declaration order matters: m_temp is initialised first, because m_current and m_dir both
    // call m_temp.Path() in their initialisers. Moving m_temp below them would read a member that
    // has not been constructed yet.
    CTempDir m_temp;
    CCurrentDir m_current { m_temp.Path() };
    // This is a plain copy of the temporary path, so tests can build paths with the / operator, as
    // in m_dir / "out.lic".
    fs::path m_dir = m_temp.Path();
};

// What make says, once a run, while no vendor name is stored: on its own for
// an entry of flags, and at the first input line that takes the stored name.
const std::string kNoVendor = "pellam-cli: warning: no vendor name stored: set it with "
                              "`pellam-cli settings set \"Vendor Name\" NAME`\n";

// This builds the located form of kNoVendor, with the input's place put between the program name
// and the warning. For example, NoVendor("standard input:3") yields "pellam-cli: standard input:3:
// warning: no vendor name stored: ...".
std::string NoVendor(std::string_view place)
{
    return "pellam-cli: " + std::string(place)
        + ": warning: no vendor name stored: set it "
          "with `pellam-cli settings set \"Vendor Name\" NAME`\n";
}

// Each case is one command line and the exact bytes it must print. name becomes the test's suffix
// through the instantiation's lambda, args follow "make", and text is the whole of standard
// output.
struct FlagCase {
    const char* name;
    std::vector<std::string> args;
    const char* text;
};

// The fixture joins CliTest's fresh directory and settings root with a FlagCase parameter, so
// every case starts as a first run.
class CliFlags : public CliTest, public ::testing::WithParamInterface<FlagCase> { };

TEST_P(CliFlags, OneEntryFromFlagsGoesToStandardOutput)
{
    // "make" goes first, and the case's flags are appended in their given order.
    std::vector<std::string> args = { "make" };
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliRun result = RunPellamCli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, GetParam().text);
    // The expected standard error follows from the text. A line that holds " unknown " fell back
    // to the default vendor, so the one kNoVendor warning must appear. A case that gives --vendor
    // must print nothing to standard error. For example, DemoWithDefaults has "draw unknown" and
    // expects kNoVendor, while NodeLocked has "draw acme" and expects "".
    EXPECT_EQ(result.err,
        std::string(GetParam().text).find(" unknown ") == std::string::npos ? "" : kNoVendor);
}

// As the expected lines show, every line ends in " \r\n", --permanent is written as the date
// "1-jan-0", the default version is 1.000, and a demo entry has HOSTID=DEMO. A floating entry puts
// its SERVER and DAEMON lines before the FEATURE line, and "user-and-host" becomes DUP_GROUP=UH.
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
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CliTest, JsonLinesComposeOneWindowInOrder)
{
    const std::string input
        = "{\"feature\":\"a\",\"type\":\"floating\",\"count\":\"2\",\"serverName\":\"s\","
          "\"serverHostId\":\"h\",\"sharing\":\"site\",\"vendorName\":\"acme\"}\n"
          "\n"
          "{\"feature\":\"b\",\"type\":1,\"count\":\"1\",\"expiration\":null}\n"
          "{\"feature\":\"c\",\"type\":3,\"expiration\":\"9-dec-27\",\"startDate\":\"TODAY\"}\r\n"
          "{\"feature\":\"d\\u00e9\",\"type\":\"node-locked\",\"hostId\":\"Any\"}";
    // "-" as --input reads standard input, which RunPellamCli feeds from the string passed as its
    // second argument.
    const CliRun result = RunPellamCli({ "make", "--input", "-" }, input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
        "pellam-cli: standard input:1: warning: \"port\" is empty\n"
        "pellam-cli: standard input:1: warning: \"daemonPath\" is empty\n"
            + NoVendor("standard input:3")
            + "pellam-cli: standard input:4: warning: \"expiration\": \"9-dec-27\" has a "
              "two-digit year; a licence server may read it in another century than meant\n");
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
    EXPECT_NE(result.err.find("standard input:2: "), std::string::npos) << result.err;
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
    EXPECT_EQ(result.err,
        NoVendor("standard input:1") + "pellam-cli: standard input:3: needs \"feature\"\n");
    EXPECT_FALSE(fs::exists(m_dir / "out.lic"));

    // With flags, a feature alone is refused: an entry needs either --expiration or --permanent.
    const CliRun flags = RunPellamCli({ "make", "--feature", "a" });
    EXPECT_EQ(flags.status, 1);
    EXPECT_EQ(flags.out, "");
    EXPECT_EQ(flags.err, "pellam-cli: needs --expiration (a date), or --permanent\n");
}

// The error text is compared right after "standard input:2:". It therefore starts with a column
// number, such as "1: malformed JSON", or with a blank where the message names no column.
struct BadLineCase {
    const char* name;
    std::string_view line;
    int status; // 2 for a line that cannot be read, 1 for a value no entry can have
    const char* error; // what stderr must hold after "pellam-cli: standard input:2:"
};

class CliBadInput : public CliTest, public ::testing::WithParamInterface<BadLineCase> { };

TEST_P(CliBadInput, IsRefusedNamingLineColumnAndKey)
{
    const std::string input = std::string("{\"feature\":\"ok\",\"vendorName\":\"acme\"}\n")
        + std::string(GetParam().line) + "\n";
    const CliRun result = RunPellamCli({ "make", "--input", "-" }, input);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.out, "");
    const std::string prefix = std::string("pellam-cli: standard input:2:") + GetParam().error;
    // Only the prefix is compared, so the rest of a message (for example the parser's own wording
    // after "malformed JSON") may grow without breaking the case.
    EXPECT_EQ(result.err.substr(0, prefix.size()), prefix) << result.err;
}

// Columns count bytes from 1 at the offending token. In UnknownKey, "{" is byte 1, "\"feature\""
// runs to 10, ":" is 11, "\"a\"" is 12–14 and "," is 15, so the key "colour" starts at 16. Status
// 2 marks a line that cannot be read; status 1 marks a value no entry can have, such as type
// "server". RawNul gives the length 17 explicitly, because a string_view built from the bare
// literal would stop at the embedded NUL.
INSTANTIATE_TEST_SUITE_P(Lines, CliBadInput,
    ::testing::Values(BadLineCase { "NotJson", "feature=a", 2, "1: malformed JSON" },
        BadLineCase { "CutOff", "{\"feature\":\"a\"", 2, "1: malformed JSON" },
        BadLineCase { "TrailingContent", "{\"feature\":\"a\"} {}", 2,
            "17: malformed JSON: more after the object" },
        BadLineCase { "Array", "[\"a\"]", 2, "1: malformed JSON: expected one object" },
        BadLineCase { "UnknownKey", "{\"feature\":\"a\",\"colour\":\"red\"}", 2,
            "16: unknown key \"colour\"\n" },
        BadLineCase {
            "NumberForText", "{\"feature\":1}", 2, "12: key \"feature\": expected a string" },
        BadLineCase {
            "NullForText", "{\"count\":null}", 2, "10: key \"count\": expected a string" },
        BadLineCase {
            "BadTypeWord", "{\"type\":\"server\"}", 1, "9: key \"type\": unknown licence type" },
        BadLineCase {
            "TypeOutOfRange", "{\"type\":4}", 1, "9: key \"type\": unknown licence type \"4\"" },
        BadLineCase {
            "TypeFraction", "{\"type\":1.0}", 1, "9: key \"type\": unknown licence type" },
        BadLineCase { "BooleanForCount", "{\"count\":true}", 2,
            "10: key \"count\": expected a string or a number" },
        BadLineCase { "NumberWithLeadingZero", "{\"count\":010}", 2,
            "10: key \"count\": malformed JSON: expected a number" },
        BadLineCase { "ByteOrderMarkNotAtTheStart", "\xEF\xBB\xBF{\"feature\":\"a\"}", 2,
            "1: malformed JSON" },
        BadLineCase { "DaysAndExpiration",
            "{\"feature\":\"a\",\"days\":3,\"expiration\":\"1-jan-30\"}", 2,
            " a number of days and an expiration date exclude each other" },
        BadLineCase { "DaysAndNullExpiration", "{\"feature\":\"a\",\"days\":3,\"expiration\":null}",
            2, " a number of days and a permanent licence exclude each other" },
        BadLineCase { "NegativeDays", "{\"feature\":\"a\",\"days\":-3}", 1,
            " \"-3\" is not a number of days" },
        BadLineCase { "BadSharing", "{\"sharing\":\"User+Host\"}", 1,
            "12: key \"sharing\": unknown sharing rule" },
        BadLineCase { "DuplicateKey", "{\"feature\":\"a\",\"feature\":\"b\"}", 2,
            "16: key \"feature\" given twice" },
        BadLineCase { "NotUtf8", "{\"feature\":\"\xff\"}", 2,
            "13: malformed JSON: The input is not valid UTF-8" },
        BadLineCase { "EscapedNul", "{\"feature\":\"a\\u0000b\"}", 1,
            "14: key \"feature\": holds a NUL character (\\u0000)" },
        BadLineCase { "EscapedNulInALaterKey", "{\"feature\":\"a\",\"vendorInfo\":\"\\u0000\"}", 1,
            "30: key \"vendorInfo\": holds a NUL character (\\u0000)" },
        BadLineCase { "RawNul", std::string_view("{\"feature\":\"a\0b\"}", 17), 2,
            " malformed JSON: Within strings, some characters must be escaped" },
        BadLineCase { "LoneSurrogate", "{\"vendorInfo\":\"\\ud800\"}", 2,
            "16: key \"vendorInfo\": \"\\ud800\" is half of a surrogate pair, which is no "
            "character on its own\n" }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CliTest, MalformedDateIsRefusedUnlessForced)
{
    // "32-jan-98" has the right shape but names no real day, so it tests the date check rather
    // than the syntax check.
    const std::vector<std::string> args = { "make", "--feature", "a", "--expiration", "32-jan-98" };
    const CliRun result = RunPellamCli(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Without --force, the vendor warning comes first, then the refusal, and nothing reaches
    // standard output.
    EXPECT_EQ(result.err,
        kNoVendor
            + "pellam-cli: --expiration \"32-jan-98\" is not a date of the form dd-mmm-yyyy, "
              "such as 31-dec-2027\n");

    std::vector<std::string> forced = args;
    forced.push_back("--force");
    const CliRun written = RunPellamCli(forced);
    EXPECT_EQ(written.status, 0);
    // With --force, the date is written exactly as given.
    EXPECT_EQ(written.out, "FEATURE a unknown 1.000 32-jan-98 0 0 HOSTID=DEMO \r\n");
    // The forced message comes before the vendor warning here, unlike in the refused run. The test
    // fixes both orders.
    EXPECT_EQ(written.err,
        "pellam-cli: --expiration \"32-jan-98\" is not a date of the form dd-mmm-yyyy, such as "
        "31-dec-2027 (written anyway: --force)\n"
            + kNoVendor);
}

TEST_F(CliTest, OutputFileIsReplacedAfterItsQuestions)
{
    const std::vector<std::string> entry = { "make", "--feature", "a", "--permanent" };
    // Every run appends its extra flags to the same permanent entry for feature "a", so each
    // expected file holds the same text.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = entry;
        args.insert(args.end(), extra.begin(), extra.end());
        return RunPellamCli(args);
    };
    const std::string text = "FEATURE a unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";

    // A relative path lies in the current directory.
    CliRun result = with({ "-o", "out.lic" });
    // Writing to a file leaves standard output empty.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(m_dir / "out.lic"), text);

    // Nobody can answer here: an existing file is refused without --yes, the
    // question and the refusal naming the file as the command line did.
    WriteBytes(m_dir / "out.lic", "old");
    // No terminal is passed here, so the question ends in a line break and is answered No at once.
    // Compare CliQuestion, where a terminal gets "[y/N] " and waits.
    result = with({ "-o", "out.lic" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
        kNoVendor
            + "pellam-cli: \"out.lic\" already exists; overwrite it?\n"
              "pellam-cli: refused; answer Yes with --yes\n");
    // A refusal leaves the old bytes in place.
    EXPECT_EQ(ReadBytes(m_dir / "out.lic"), "old");

    result = with({ "-o", "out.lic", "--yes" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(m_dir / "out.lic"), text);

    // A missing folder is refused without --yes and created with it.
    result = with({ "-o", "a/b/new.dat" });
    // Both the missing parent "a" and "a/b" are covered by one question, which names the folder as
    // the command line wrote it.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
        kNoVendor
            + "pellam-cli: the folder \"a/b\" does not exist; create it?\n"
              "pellam-cli: refused; answer Yes with --yes\n");
    // Not even the outer folder "a" may be created when the question is refused.
    EXPECT_FALSE(fs::exists(m_dir / "a"));

    result = with({ "-o", "a/b/new.dat", "-y" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(m_dir / "a/b/new.dat"), text);

    // What cannot be a licence file is named, in the command line's words.
    result = with({ "-o", "a", "--yes" });
    // "a" is now the folder made by the previous run, so it cannot be the output file even with
    // --yes.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kNoVendor + "pellam-cli: cannot write \"a\": it is a folder\n");
    // /dev/full is a character device. It is refused as not a regular file before any write is
    // tried.
    result = with({ "-o", "/dev/full", "--yes" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
        kNoVendor + "pellam-cli: cannot write \"/dev/full\": it is not a regular file\n");
}

// A run long enough to be written out as it is composed still replaces the
// file whole or not at all.
TEST_F(CliTest, ALongRunReplacesTheFileWholeOrNotAtAll)
{
    std::string input;
    // There are 5000 lines, each with a 700-byte vendorInfo. Each output line is therefore over
    // 700 bytes, and the whole comes to more than 3 MiB (3 << 20 = 3145728 bytes). This is enough
    // for the output to be written out in parts while the input is still being composed.
    const std::string info(700, 'i');
    for (int i = 0; i < 5000; ++i)
        input += "{\"feature\":\"f" + std::to_string(i) + "\",\"vendorInfo\":\"" + info + "\"}\n";
    const CliRun whole = RunPellamCli({ "make", "--input", "-" }, input);
    ASSERT_EQ(whole.status, 0) << whole.err;
    // If the output were smaller, the later checks would only prove the small-file case.
    ASSERT_GT(whole.out.size(), std::size_t(3) << 20) << "more than a few chunks of text";
    const fs::path out = m_dir / "out.lic";
    // The listing must hold exactly out.lic after each run, so any temporary file left beside it
    // would show up as an extra name.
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
    EXPECT_NE(result.err.find("standard input:5001: "), std::string::npos) << result.err;
    EXPECT_EQ(ReadBytes(out), "old");
    EXPECT_EQ(listing(), std::set<std::string> { "out.lic" });

    // Overwriting is declined: the same.
    result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic" }, input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadBytes(out), "old");
    EXPECT_EQ(listing(), std::set<std::string> { "out.lic" });

    result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic", "--yes" }, input);
    EXPECT_EQ(result.status, 0) << result.err;
    // This compares with a plain == so that a failure does not print two multi-megabyte strings,
    // as EXPECT_EQ would.
    EXPECT_TRUE(ReadBytes(out) == whole.out) << "the file holds the same bytes as standard output";
    EXPECT_EQ(listing(), std::set<std::string> { "out.lic" });
}

TEST_F(CliTest, InputFileIsRead)
{
    // A relative --input path is read from the current directory, which the fixture set to the
    // temporary one.
    WriteBytes(m_dir / "entries.jsonl", "{\"feature\":\"x\",\"type\":\"run-anywhere\"}\n");
    CliRun result = RunPellamCli({ "make", "--input", "entries.jsonl" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "FEATURE x unknown 1.000 1-jan-0 0 0 HOSTID=ANY \r\n");

    result = RunPellamCli({ "make", "--input", "missing.jsonl" });
    // An input that cannot be opened exits with 2, and the message carries the system's error
    // text.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "pellam-cli: cannot read \"missing.jsonl\": No such file or directory\n");

    // A directory given as input is also status 2. Only the system's wording is looked for, since
    // the rest of the message is not fixed here.
    result = RunPellamCli({ "make", "--input", m_dir.string() });
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Is a directory"), std::string::npos) << result.err;
}

TEST_F(CliTest, EmptyInputToAFileSaysNothingWasWrittenAndFails)
{
    // There are three inputs without entries: nothing at all, only blank lines, and only a byte
    // order mark.
    for (const char* input : { "", "\n\n", "\xEF\xBB\xBF" }) {
        const CliRun result = RunPellamCli({ "make", "--input", "-", "-o", "out.lic" }, input);
        EXPECT_EQ(result.status, 1) << result.err;
        // The message names the input and says that nothing was written. The output file must not
        // appear.
        EXPECT_EQ(result.err,
            "pellam-cli: standard input: the input holds no entries; nothing was written\n");
        EXPECT_FALSE(fs::exists(m_dir / "out.lic"));
    }
    // A CSV file with its header and no rows is as empty.
    WriteBytes(m_dir / "none.csv", "feature,type\r\n");
    CliRun result = RunPellamCli({ "make", "--input", "none.csv", "-o", "out.lic" });
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_FALSE(fs::exists(m_dir / "out.lic"));

    // To standard output an empty input is refused as well: a script must not
    // take the empty output for a licence.
    result = RunPellamCli({ "make", "--input", "-" }, "\n");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(CliTest, MakeTakesTheStoredValuesWhereTheWindowWould)
{
    // The stored names are the ones `settings set` takes, spaces included. Each one becomes a
    // default for make.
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
    // Each value is stored by a run of its own. ASSERT stops the test if any of them fails,
    // because every later expectation depends on all eight.
    for (const auto& [name, text] : stored)
        ASSERT_EQ(RunPellamCli({ "settings", "set", name, text }).status, 0);

    const std::vector<std::string> floating = { "make", "--feature", "f", "--permanent", "--type",
        "floating", "--count", "2", "--server-name", "s", "--server-hostid", "h" };
    CliRun result = RunPellamCli(floating);
    EXPECT_EQ(result.status, 0) << result.err;
    // The stored values fill every field the flags leave out. The SPX address and port go on
    // SERVER, the daemon path on DAEMON, version 3.1 replaces 1.000, the stored start date is
    // written as "start:1-jan-2027", and "user" becomes DUP_GROUP=U.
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
    // The empty version is an error that only --force writes, since it leaves two blanks before
    // the date. The empty daemonPath is just a warning.
    EXPECT_EQ(result.err,
        "pellam-cli: standard input:1: \"version\" is empty, so the line has two blanks in a row; "
        "a licence "
        "server would read \"1-jan-0\" as the version (written anyway: --force)\n"
        "pellam-cli: standard input:1: warning: \"daemonPath\" is empty\n");
    // "other  1-jan-0" holds the two blanks that the empty version leaves.
    EXPECT_EQ(result.out,
        "SERVER s h 1\r\n"
        "DAEMON other \r\n"
        "FEATURE f other  1-jan-0 2 0  \r\n");
}

TEST_F(CliTest, StoredStartDateOfTheWrongFormIsDropped)
{
    // `settings set` refuses such a date; it can only come from elsewhere.
    fs::create_directories(HivePath().parent_path());
    // The stored start date has the right form but names no real day. It comes in by a
    // hand-written file, because `settings set` would refuse it.
    WriteBytes(HivePath(),
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\n"
        "\"Start Date\"=\"32-jan-1999\"\n");
    // Only the output is checked. The stored date is dropped, and the start field comes out as 0
    // rather than the stored text.
    const CliRun result = RunPellamCli({ "make", "--feature", "f", "--permanent" });
    EXPECT_EQ(result.out, "FEATURE f unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
}

TEST_F(CliTest, DamagedSettingsAreNeverRewritten)
{
    fs::create_directories(HivePath().parent_path());
    WriteBytes(HivePath(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\n\"Version\"=\"9\"\n");
    // These bytes are kept to prove at the end that no command rewrote the file.
    const std::string before = ReadBytes(HivePath());

    CliRun result = RunPellamCli({ "settings", "set", "Vendor Name", "acme" });
    EXPECT_EQ(result.status, 1);
    // The refusal names the settings file and the line that could not be read.
    EXPECT_NE(result.err.find("system.reg:3: "), std::string::npos) << result.err;

    result = RunPellamCli({ "settings" });
    EXPECT_EQ(result.status, 1);

    // The settings name the register too: unread, they leave it unknown, so
    // an entry that would be recorded is refused, naming the way out.
    result = RunPellamCli({ "make", "--feature", "f", "--permanent" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("the register they name (the stored value \"Register\") is not "
                              "known"),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("--no-record"), std::string::npos) << result.err;

    // Making entries without recording still works, on the defaults, with a
    // warning.
    result = RunPellamCli({ "make", "--no-record", "--feature", "f", "--permanent" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "FEATURE f unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_NE(result.err.find("warning"), std::string::npos);
    // None of the runs above, whether refused or successful, may touch the damaged file.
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
    // --hostid "unused" never appears in the output, because a floating entry writes no HOSTID.
    const CliRun flags = RunPellamCli({ "make", "--feature", "feat", "--expiration", "1-jan-30",
        "--count", "count", "--server-name", "host", "--server-hostid", "hid", "--type", "floating",
        "--hostid", "unused", "--version", "ver", "--start-date", "2-feb-31", "--sharing", "host",
        "--port", "port", "--spx", "spx", "--vendor", "vendor", "--daemon-path", "/daemon",
        "--vendor-info", "info", "--force" });
    EXPECT_EQ(flags.status, 0) << flags.err;
    EXPECT_EQ(flags.out, expected);

    // The JSON gives sharing "Host" where the flag gave "host", and both give DUP_GROUP=H, so the
    // sharing rule is matched regardless of letter case.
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
    // "-o -" means standard output rather than a file named "-".
    const CliRun result = RunPellamCli({ "make", "--feature", "a", "--permanent", "-o", "-" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "FEATURE a unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_FALSE(fs::exists(m_dir / "-"));
}

TEST_F(CliTest, JsonNumbersAreTakenAsWrittenAndAByteOrderMarkIsSkipped)
{
    // A byte order mark starts the input and is skipped. Numbers are kept as written: version
    // 1.000 stays "1.000" rather than becoming 1. "days":5 counts from kTestToday, 28-dec-2026,
    // and gives 2-jan-2027.
    const std::string input = "\xEF\xBB\xBF"
                              R"({"feature":"a","type":1,"count":10,"serverName":"s",)"
                              R"("serverHostId":"h","port":27000,"version":1.000,"days":5})"
                              "\n"
                              R"({"feature":"b","type":1,"count":-2.5e3})";
    const CliRun result = RunPellamCli({ "make", "--input", "-", "--force" }, input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
        "pellam-cli: standard input:1: warning: \"daemonPath\" is empty\n"
            + NoVendor("standard input:1")
            + "pellam-cli: standard input:2: \"count\": \"-2.5e3\" is not a whole number above 0 "
              "(written "
              "anyway: --force)\n");
    EXPECT_EQ(result.out,
        "SERVER s h 27000\r\n"
        "DAEMON unknown \r\n"
        "FEATURE a unknown 1.000 2-jan-2027 10 0  \r\n"
        "FEATURE b unknown 1.000 1-jan-0 -2.5e3 0  \r\n");
}

// today is passed to the run in place of the real date, so expirations are fixed whatever day the
// test runs.
struct DaysCase {
    const char* name;
    sys_days today;
    const char* days;
    const char* expiration;
};

class CliDays : public CliTest, public ::testing::WithParamInterface<DaysCase> { };

TEST_P(CliDays, CountFromTodayWithALowerCaseMonth)
{
    // The empty braces give no standard input, and the third argument sets the run's today.
    const CliRun result = RunPellamCli(
        { "make", "--feature", "a", "--days", GetParam().days }, {}, GetParam().today);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, kNoVendor);
    EXPECT_EQ(result.out,
        "FEATURE a unknown 1.000 " + std::string(GetParam().expiration) + " 0 0 HOSTID=DEMO \r\n");
}

// The first two cases take kTestToday to be 28-dec-2026: 0 days keeps that date, and 5 days
// crosses into 2-jan-2027. 2028 is a leap year, so 28 Feb plus 1 is 29 Feb, while 2027 goes to 1
// Mar. 2027 has 365 days, so a year after 31 Jan 2027 is 31 Jan 2028. 30 Dec 9999 plus 1 reaches
// the last date accepted.
INSTANTIATE_TEST_SUITE_P(Dates, CliDays,
    ::testing::Values(DaysCase { "Today", kTestToday, "0", "28-dec-2026" },
        DaysCase { "IntoTheNextYear", kTestToday, "5", "2-jan-2027" },
        DaysCase { "LeapDay", sys_days(year(2028) / February / 28), "1", "29-feb-2028" },
        DaysCase { "NoLeapDay", sys_days(year(2027) / February / 28), "1", "1-mar-2027" },
        DaysCase { "AYear", sys_days(year(2027) / January / 31), "365", "31-jan-2028" },
        DaysCase { "LastDayOfYear9999", sys_days(year(9999) / December / 30), "1", "31-dec-9999" }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct CsvCase {
    const char* name;
    const char* csv;
    const char* out;
    // Default is empty, for a case whose entries draw no warning and no forced error.
    std::string err = ""; // what make says about the entries it writes
};

class CliCsv : public CliTest, public ::testing::WithParamInterface<CsvCase> { };

TEST_P(CliCsv, ComposesOneEntryARow)
{
    WriteBytes(m_dir / "customers.csv", GetParam().csv);
    // --force lets the quoted-cell case write values that would otherwise be refused. Its err
    // lists them as "written anyway".
    const CliRun result = RunPellamCli({ "make", "--input", "customers.csv", "--force" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(result.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Files, CliCsv,
    ::testing::Values(
        CsvCase { "EmptyCellsAreAbsent",
            "feature,type,count,serverName,serverHostId,expiration,version,days\r\n"
            "a,floating,10,s,h,,,\r\n"
            "b,demo,,,,1-jan-30,2.0,\r\n"
            "c,,,,,,,3\r\n",
            "SERVER s h \r\nDAEMON unknown \r\n"
            "FEATURE a unknown 1.000 1-jan-0 10 0  \r\n"
            "FEATURE b unknown 2.0 1-jan-30 0 0 HOSTID=DEMO \r\n"
            "FEATURE c unknown 1.000 31-dec-2026 0 0 HOSTID=DEMO \r\n",
            "pellam-cli: customers.csv:2: warning: \"port\" is empty\n"
            "pellam-cli: customers.csv:2: warning: \"daemonPath\" is empty\n"
                + NoVendor("customers.csv:2")
                + "pellam-cli: customers.csv:3: warning: \"expiration\": \"1-jan-30\" has a "
                  "two-digit year; a licence server may read it in another century than "
                  "meant\n" },
        CsvCase { "QuotedCellsAndBlanksKept",
            "vendorInfo,feature\n"
            "\"Acme, \"\"Ltd\"\"\", draw \n",
            "FEATURE  draw  unknown 1.000 1-jan-0 0 0 HOSTID=DEMO "
            "VENDOR_STRING=\"Acme, \"Ltd\"\" \r\n",
            "pellam-cli: customers.csv:2: \"feature\": \" draw \" begins with a blank; the line "
            "would have two blanks in a row there, which a licence server may read as an empty "
            "field (written anyway: --force)\n"
            "pellam-cli: customers.csv:2: \"vendorInfo\": \"Acme, \"Ltd\"\" holds a double quote; "
            "a licence server would end the vendor string there (written anyway: --force)\n"
                + NoVendor("customers.csv:2") },
        CsvCase { "ByteOrderMarkBlankRowsAndNoLastLineEnd",
            "\xEF\xBB\xBF"
            "feature,type,,\n\n,,,\na,run-anywhere,,\nb,3",
            "FEATURE a unknown 1.000 1-jan-0 0 0 HOSTID=ANY \r\n"
            "FEATURE b unknown 1.000 1-jan-0 0 0 HOSTID=ANY \r\n",
            NoVendor("customers.csv:4") },
        CsvCase { "FewerCellsThanTheHeader", "feature,type,hostId\na\nb,node-locked,0a0b\n",
            "FEATURE a unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n"
            "FEATURE b unknown 1.000 1-jan-0 0 0 HOSTID=0a0b \r\n",
            NoVendor("customers.csv:2") }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CliTest, FormatFlagChoosesTheReader)
{
    // --format csv makes standard input, which has no file name, read as CSV.
    const CliRun csv = RunPellamCli({ "make", "--input", "-", "--format", "csv" }, "feature\nx\n");
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "FEATURE x unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");

    WriteBytes(m_dir / "lines.CSV", "{\"feature\":\"y\"}\n");
    // The flag wins over the name's ".CSV" ending, so a JSON line in that file is read as JSON.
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
    std::string err;
    // force appends --force. Only the last case sets it, to show that a line break is refused even
    // then.
    bool force = false;
};

class CliCsvError : public CliTest, public ::testing::WithParamInterface<CsvErrorCase> { };

TEST_P(CliCsvError, NamesLineAndColumn)
{
    std::vector<std::string> args = { "make", "--input", "-", "--format", "csv", "-o", "out.lic" };
    if (GetParam().force)
        args.push_back("--force");
    const CliRun result = RunPellamCli(args, GetParam().csv);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.err, GetParam().err);
    // No case, whatever its status, may leave an output file behind.
    EXPECT_FALSE(fs::exists(m_dir / "out.lic"));
}

INSTANTIATE_TEST_SUITE_P(Files, CliCsvError,
    ::testing::Values(CsvErrorCase { "UnknownHeaderKey", "feature,colour\na,red\n", 2,
                          "pellam-cli: standard input:1:9: unknown key \"colour\"\n" },
        CsvErrorCase { "HeaderKeyTwice", "feature,type,feature\n", 2,
            "pellam-cli: standard input:1:14: key \"feature\" given twice in the header\n" },
        CsvErrorCase { "BadType", "feature,type\na,demo\nb,server\n", 1,
            NoVendor("standard input:2")
                + "pellam-cli: standard input:3:3: key \"type\": unknown licence type \"server\" "
                  "(expected demo, floating, node-locked, run-anywhere or 0 to 3)\n" },
        CsvErrorCase { "CellBeyondTheHeader", "feature,\na,b\n", 2,
            "pellam-cli: standard input:2:3: a cell in a column that the header does not "
            "name\n" },
        CsvErrorCase { "QuoteInsideAnUnquotedCell", "feature,vendorInfo\na,b\"c\n", 2,
            "pellam-cli: standard input:2:4: malformed CSV: a double quote inside a cell that "
            "does not start with one (put the cell in double quotes and double each quote "
            "inside it)\n" },
        CsvErrorCase { "QuotedCellNeverClosed", "feature,vendorInfo\na,\"b\nc\n", 2,
            "pellam-cli: standard input:2:3: a quoted cell is not closed: its opening quote has "
            "no closing one before the end of the input\n" },
        CsvErrorCase { "RefusedRowNamesTheLineItStartsOn", "feature,type\n\n,floating\n", 1,
            "pellam-cli: standard input:3: needs \"feature\"\n" },
        CsvErrorCase { "LineBreakInAQuotedCell", "feature,vendorName\na,b\n\nc,\"two\nlines\"\n", 1,
            "pellam-cli: standard input:4: \"vendorName\": \"two\\nlines\" holds the control "
            "character \\n, which a licence server may read as the end of the line or of a "
            "field\n" },
        // --force writes other errors, never a line break; nor then the
        // entry's other errors, which are refused with it.
        CsvErrorCase { "LineBreakIsNotForced",
            "feature,version,vendorName,vendorInfo\na,1 0,acme,\"say\r\nhi\"\n", 1,
            "pellam-cli: standard input:2: \"version\": \"1 0\" holds a blank; a licence server "
            "would read \"0\" as the expiration date\n"
            "pellam-cli: standard input:2: \"vendorInfo\": \"say\\r\\nhi\" holds the control "
            "character \\r, which a licence server may read as the end of the line or of a field\n"
            "pellam-cli: standard input:2: a field with a line break is never written, not even "
            "with --force\n",
            true }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct StatusCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says; // a part of standard error, or of standard output for 0
    // This defaults to no standard input. It is only given for the cases that read an input line.
    std::string input = std::string();
};

class CliExitStatus : public CliTest, public ::testing::WithParamInterface<StatusCase> { };

// 0 done; 1 refused or failed, a value that the entry cannot have included;
// 2 a command line or an input that cannot be understood. Every message
// starts with the program's name.
TEST_P(CliExitStatus, FollowsOneRuleForEveryCommand)
{
    // The clean file gives check something to read that has no errors, for the CheckedClean case.
    WriteBytes(m_dir / "clean.lic", "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    const CliRun result = RunPellamCli(GetParam().args, GetParam().input);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    // Success is judged by what standard output says, and failure by what standard error says.
    const std::string& shown = GetParam().status == 0 ? result.out : result.err;
    EXPECT_NE(shown.find(GetParam().says), std::string::npos) << shown;
    if (GetParam().status != 0) {
        // rfind with start 0 can only match at position 0, so this checks that standard error
        // begins with "pellam-cli: ".
        EXPECT_EQ(result.err.rfind("pellam-cli: ", 0), 0u) << result.err;
    }
}

const std::vector<std::string> kEntry = { "make", "--feature", "a" };

// This appends the extra flags to "make --feature a", which alone is not yet a valid entry: it
// lacks a date or --permanent.
std::vector<std::string> Entry(std::vector<std::string> more)
{
    std::vector<std::string> args = kEntry;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Status 1 covers a value the entry cannot have, such as days "+3", or a run that failed. Status 2
// covers a command line or input that cannot be parsed, such as an unknown option, flags that
// exclude each other, or input that cannot be read. A near miss such as "mak" gets a suggestion,
// while "frobnicate" does not. DaysPastTheLastYear goes past 31-dec-9999, the last date CliDays
// accepts.
INSTANTIATE_TEST_SUITE_P(CommandLines, CliExitStatus,
    ::testing::Values(StatusCase { "Help", { "--help" }, 0, "Usage: pellam-cli" },
        StatusCase { "MakeHelp", { "make", "--help" }, 0, "--feature NAME" },
        StatusCase { "Version", { "--version" }, 0, "pellam-cli " },
        StatusCase { "Made", Entry({ "--permanent" }), 0, "FEATURE a " },
        StatusCase { "CheckedClean", { "check", "clean.lic" }, 0, "0 errors" },
        // Refused or failed: 1.
        StatusCase { "NegativeDays", Entry({ "--days", "-3" }), 1,
            "pellam-cli: \"-3\" is not a number of days\n" },
        StatusCase {
            "DaysWithASign", Entry({ "--days", "+3" }), 1, "\"+3\" is not a number of days" },
        StatusCase {
            "DaysNotANumber", Entry({ "--days", "3d" }), 1, "\"3d\" is not a number of days" },
        StatusCase {
            "DaysPastTheLastYear", Entry({ "--days", "3000000" }), 1, "passes the year 9999" },
        StatusCase { "UnknownType", Entry({ "--permanent", "--type", "foo" }), 1,
            "pellam-cli: --type: unknown licence type \"foo\"" },
        StatusCase { "UnknownSharing", Entry({ "--permanent", "--sharing", "all" }), 1,
            "--sharing: unknown sharing rule \"all\"" },
        StatusCase { "CountNotANumber",
            Entry({ "--permanent", "--type", "floating", "--count", "ten", "--server-name", "s",
                "--server-hostid", "h" }),
            1, "--count \"ten\" is not a whole number above 0" },
        StatusCase { "MissingField", { "make", "--permanent" }, 1, "needs --feature" },
        // A demo entry writes no port, but no field may hold a line break.
        StatusCase { "LineBreakInAFieldNotWritten", Entry({ "--permanent", "--port", "1\n2" }), 1,
            "pellam-cli: --port \"1\\n2\" holds a line break, which would start a line of its "
            "own in the licence file\n" },
        StatusCase { "NegativeDaysInAnInputLine", { "make", "--input", "-" }, 1,
            "pellam-cli: standard input:1: \"-3\" is not a number of days\n",
            "{\"feature\":\"a\",\"days\":-3}\n" },
        StatusCase { "OutputIsAFolder", Entry({ "--permanent", "-o", ".", "--yes" }), 1,
            "cannot write \".\": it is a folder" },
        // A command line or an input that cannot be understood: 2.
        StatusCase { "NoCommand", {}, 2,
            "pellam-cli: no command given; the commands are make, check, read, settings, issued, "
            "verify, renew and help\n" },
        StatusCase { "UnknownCommand", { "mak" }, 2,
            "pellam-cli: unknown command \"mak\"; did you mean \"make\"?\n"
            "Try 'pellam-cli help' for more information.\n" },
        StatusCase { "FarFromEveryCommand", { "frobnicate" }, 2,
            "pellam-cli: unknown command \"frobnicate\"\n" },
        StatusCase { "UnknownSubcommand", { "settings", "sett", "Version", "2" }, 2,
            "pellam-cli: unknown command \"settings sett\"; did you mean \"settings set\"?\n"
            "Try 'pellam-cli help settings' for more information.\n" },
        StatusCase { "UnknownOption", { "make", "--feture", "a" }, 2,
            "pellam-cli: unknown option \"--feture\"; did you mean \"--feature\"?\n"
            "Try 'pellam-cli help make' for more information.\n" },
        StatusCase { "UnknownOptionWithAValue", { "make", "--colour=red" }, 2,
            "pellam-cli: unknown option \"--colour\"\n" },
        StatusCase { "UnknownOptionOfCheck", { "check", "--jsn", "clean.lic" }, 2,
            "unknown option \"--jsn\"; did you mean \"--json\"?" },
        StatusCase { "ArgumentMakeDoesNotTake", { "make", "extra" }, 2,
            "pellam-cli: unexpected argument \"extra\"\n" },
        StatusCase { "MissingValue", { "make", "--count" }, 2, "--count" },
        StatusCase { "BadFormat", { "make", "--input", "-", "--format", "xml" }, 2, "xml" },
        StatusCase { "FormatWithoutInput", { "make", "--format", "csv" }, 2, "--input" },
        StatusCase { "DaysAndExpiration", Entry({ "--days", "3", "--expiration", "1-jan-30" }), 2,
            "pellam-cli: --expiration and --days exclude each other\n" },
        StatusCase { "DaysAndPermanent", Entry({ "--days", "3", "--permanent" }), 2,
            "pellam-cli: --permanent and --days exclude each other\n" },
        StatusCase { "PermanentAndExpiration", Entry({ "--permanent", "--expiration", "1-jan-99" }),
            2, "--expiration and --permanent exclude each other" },
        StatusCase { "InputWithEntryFlags", { "make", "--input", "-", "--feature", "a" }, 2,
            "give no entry flags with it" },
        StatusCase { "EmptyOutputName", Entry({ "--permanent", "-o", "" }), 2,
            "pellam-cli: -o needs a file name\n" },
        StatusCase { "InputThatCannotBeRead", { "make", "--input", "missing.jsonl" }, 2,
            "cannot read \"missing.jsonl\"" },
        StatusCase {
            "MalformedInput", { "make", "--input", "-" }, 2, "malformed JSON", "feature=a\n" },
        StatusCase { "DaysAndExpirationInAnInputLine", { "make", "--input", "-" }, 2,
            "pellam-cli: standard input:1: a number of days and an expiration date exclude each "
            "other\n",
            "{\"feature\":\"a\",\"days\":3,\"expiration\":\"1-jan-30\"}\n" },
        StatusCase { "CheckOfAFileThatCannotBeRead", { "check", "missing.lic" }, 2,
            "cannot read \"missing.lic\"" },
        StatusCase { "ReadOfAFileThatCannotBeRead", { "read", "missing.lic" }, 2,
            "cannot read \"missing.lic\"" },
        StatusCase { "HelpOfNoCommand", { "help", "frobnicate" }, 2, "no command \"frobnicate\"" },
        StatusCase { "HelpOfAMisspeltCommand", { "help", "settings", "unst" }, 2,
            "pellam-cli: help: there is no command \"settings unst\"; did you mean \"settings "
            "unset\"?\n" },
        StatusCase { "HelpOfNoSubcommand", { "help", "settings", "frob" }, 2,
            "no command \"settings frob\"" }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CliTest, HelpShowsPlaceholdersAndExamples)
{
    // make's own --help must show each option with its placeholder, plus examples taken from make.
    const CliRun makeHelp = RunPellamCli({ "make", "--help" });
    EXPECT_EQ(makeHelp.status, 0);
    for (const char* shown : { "--expiration DATE", "--count N", "--days N", "-o,--output FILE",
             "--type TYPE", "Examples:", "pellam-cli make --input customers.csv" })
        EXPECT_NE(makeHelp.out.find(shown), std::string::npos) << shown << "\n" << makeHelp.out;

    const CliRun helpMake = RunPellamCli({ "help", "make" });
    EXPECT_EQ(helpMake.status, 0) << helpMake.err;
    // "help make" must give the same bytes as "make --help".
    EXPECT_EQ(helpMake.out, makeHelp.out);

    const CliRun help = RunPellamCli({ "help" });
    EXPECT_EQ(help.status, 0) << help.err;
    // "help" with no command is the program's --help.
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

// No argument of any command is ever read as a list: "[a,b]" is one text,
// wherever it is given.
TEST_F(CliTest, AnArgumentWrittenAsAListIsOneText)
{
    // Files named "bad", "a" and "b" exist, so if a bracketed argument were split into names, the
    // split names would be readable and the run would succeed. Only the literal names "[bad]" and
    // "[a,b]" fail to open.
    WriteBytes(m_dir / "bad", "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    WriteBytes(m_dir / "a", "FEATURE a acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    WriteBytes(m_dir / "b", "FEATURE b acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");

    // The feature, the vendor info after "=", and the output name are each taken as one text,
    // brackets and comma included.
    CliRun result = RunPellamCli(
        { "make", "--feature", "[a,b]", "--permanent", "--vendor-info=[x]", "-o", "[c,d]" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(m_dir / "[c,d]"),
        "FEATURE [a,b] unknown 1.000 1-jan-0 0 0 HOSTID=DEMO VENDOR_STRING=\"[x]\" \r\n");

    // No file is named "[a,b]", so reading it fails even though "a" and "b" both exist.
    result = RunPellamCli({ "make", "--input", "[a,b]" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "pellam-cli: cannot read \"[a,b]\": No such file or directory\n");

    for (const char* command : { "check", "read" }) {
        result = RunPellamCli({ command, "[bad]" });
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_NE(result.err.find("cannot read \"[bad]\""), std::string::npos) << result.err;
        result = RunPellamCli({ command, "[a,b]" });
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_NE(result.err.find("cannot read \"[a,b]\""), std::string::npos) << result.err;
    }

    // "[make]" names no command, so help refuses it rather than showing make.
    result = RunPellamCli({ "help", "[make]" });
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("no command \"[make]\""), std::string::npos) << result.err;
}

TEST_F(CliTest, SettingsTakeAnArgumentWrittenAsAListAsOneText)
{
    // One `settings set` takes several name and value pairs, so Version and Vendor Name are stored
    // by a single run.
    ASSERT_EQ(
        RunPellamCli({ "settings", "set", "Version", "2.0", "Vendor Name", "acme" }).status, 0);
    const auto get = [](const char* name) { return RunPellamCli({ "settings", "get", name }).out; };

    // The value is stored as written. Version is not changed to 9.9 by the words inside the
    // brackets.
    CliRun result = RunPellamCli({ "settings", "set", "Vendor Data", "[a,Version,9.9]" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(get("Vendor Data"), "[a,Version,9.9]\n");
    EXPECT_EQ(get("Version"), "2.0\n");

    // "[Version,Vendor Name]" is one name that no setting has, so the unset fails and both
    // settings remain.
    result = RunPellamCli({ "settings", "unset", "[Version,Vendor Name]" });
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(get("Version"), "2.0\n");
    EXPECT_EQ(get("Vendor Name"), "acme\n");

    // get fails on the bracketed name and prints nothing, rather than printing Version.
    result = RunPellamCli({ "settings", "get", "[Version]" });
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.out, "");
}

// Standard output that cannot be written is reported, never taken for done:
// a full device, and a pipe closed by its reader where SIGPIPE does not end
// the program (a caller that ignores it).
TEST_F(CliTest, StandardOutputThatCannotBeWrittenFails)
{
    // This valid entry with a vendor prints a FEATURE line and no warnings.
    const char* argv[]
        = { "pellam-cli", "make", "--feature", "a", "--permanent", "--vendor", "acme" };

    // An entry, and the help and the version, which the parser itself would
    // write and flush unchecked.
    const std::vector<std::vector<const char*>> commands = {
        { std::begin(argv), std::end(argv) },
        { "pellam-cli", "--help" },
        { "pellam-cli", "make", "--help" },
        { "pellam-cli", "help" },
        { "pellam-cli", "help", "settings", "get" },
        { "pellam-cli", "--version" },
    };
    for (const std::vector<const char*>& command : commands) {
        // The trace names the command and its first argument, so a failing case shows which of the
        // six it was.
        SCOPED_TRACE(command[1] + (command.size() > 2 ? std::string(" ") + command[2] : ""));
        std::istringstream in;
        // Writing to /dev/full fails with ENOSPC, once the stream tries to write out its buffer.
        std::ofstream out("/dev/full", std::ios::binary);
        ASSERT_TRUE(out.is_open());
        std::ostringstream err;
        // RunCli is called in-process with the stream. Every command must return 1 and report the
        // write error, rather than 0.
        EXPECT_EQ(RunCli(int(command.size()), command.data(), in, out, err, kTestToday), 1);
        EXPECT_EQ(
            err.str(), "pellam-cli: cannot write to standard output: No space left on device\n");
    }

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Opening the write end through /proc/self/fd gives the stream a descriptor of its own. The
    // original ends can then both be closed, which leaves the pipe with no reader.
    const std::string writeEnd = "/proc/self/fd/" + std::to_string(ends[1]);
    std::ofstream out(writeEnd, std::ios::binary);
    ASSERT_TRUE(out.is_open());
    ::close(ends[0]);
    ::close(ends[1]);
    // With SIGPIPE ignored, a write to the readerless pipe fails with EPIPE instead of ending the
    // test process. The previous handler is put back afterwards.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    std::istringstream in;
    std::ostringstream err;
    const int status = RunCli(int(std::size(argv)), argv, in, out, err, kTestToday);
    out.close(); // tries the write again, while SIGPIPE is still ignored
    ::signal(SIGPIPE, previous);
    // The broken pipe must be reported like the full device, with status 1 and the system's
    // wording.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "pellam-cli: cannot write to standard output: Broken pipe\n");
}

// A person at the terminal is asked, and the run waits for the answer.
class CScriptedTerminal : public ITerminal {
public:
    // The answers are given in the order the questions will be asked. A nullopt answer stands for
    // end of input at that question.
    explicit CScriptedTerminal(std::vector<std::optional<std::string>> lines)
        : m_lines(std::move(lines))
    {
    }

    // The question is written to err before each answer, so the test's expected err holds every
    // prompt. Once the list runs out, every further question gets nullopt.
    std::optional<std::string> AskLine(std::ostream& err, std::string_view question) override
    {
        err << question;
        if (m_next == m_lines.size())
            return std::nullopt;
        return m_lines[m_next++];
    }

    // This counts the answers handed out, including nullopt entries in the list, but not the
    // questions asked after the list ran out.
    std::size_t Asked() const { return m_next; }

private:
    std::vector<std::optional<std::string>> m_lines;
    std::size_t m_next = 0;
};

struct AnswerCase {
    const char* name;
    // When true, the output goes to "new/out.lic" in a folder that does not exist. When false, the
    // output is "out.lic", written beforehand with "old".
    bool folderMissing; // the question about a missing folder, or about an existing file
    std::vector<std::optional<std::string>> answers;
    bool written;
    const char* err;
};

class CliQuestion : public CliTest, public ::testing::WithParamInterface<AnswerCase> {
protected:
    CliRun Run(const std::string& output, CScriptedTerminal& terminal)
    {
        // output.c_str() points into the caller's string, which must outlive RunCli. Here the
        // caller holds it for the whole call.
        const char* argv[] = { "pellam-cli", "make", "--feature", "a", "--permanent", "--vendor",
            "acme", "-o", output.c_str() };
        std::istringstream in;
        std::ostringstream out, err;
        // Passing the terminal makes questions wait for its answers, instead of being refused as
        // they are without one.
        const int status = RunCli(int(std::size(argv)), argv, in, out, err, kTestToday, &terminal);
        return { status, out.str(), err.str() };
    }
};

TEST_P(CliQuestion, WaitsForTheAnswer)
{
    // The two paths make RunCli ask one question or the other: create the folder, or overwrite the
    // file.
    const std::string output = GetParam().folderMissing ? "new/out.lic" : "out.lic";
    if (!GetParam().folderMissing)
        WriteBytes(m_dir / "out.lic", "old");
    CScriptedTerminal terminal(GetParam().answers);
    const CliRun result = Run(output, terminal);
    EXPECT_EQ(result.status, GetParam().written ? 0 : 1);
    EXPECT_EQ(result.err, GetParam().err);
    if (GetParam().written) {
        // A Yes answer writes the full entry with the vendor given on the command line.
        EXPECT_EQ(ReadBytes(m_dir / output), "FEATURE a acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    } else if (GetParam().folderMissing) {
        EXPECT_FALSE(fs::exists(m_dir / "new"));
    } else {
        EXPECT_EQ(ReadBytes(m_dir / "out.lic"), "old");
    }
}

// The capital letter marks the answer taken for an empty line. An empty answer to overwrite keeps
// the file ([y/N]), while an empty answer to create makes the folder ([Y/n]).
constexpr char kOverwrite[] = "pellam-cli: \"out.lic\" already exists; overwrite it? [y/N] ";
constexpr char kCreate[] = "pellam-cli: the folder \"new\" does not exist; create it? [Y/n] ";

// When end of input comes at a question, "\n" is written after the prompt before "refused", so the
// message starts on a line of its own. An answer that is neither yes nor no gets "please answer y
// or n" and the same question again. Answers are trimmed and read in any case, as " YES " shows.
INSTANTIATE_TEST_SUITE_P(Answers, CliQuestion,
    ::testing::Values(AnswerCase { "Yes", false, { "y" }, true, kOverwrite },
        AnswerCase { "YesInWords", false, { " YES " }, true, kOverwrite },
        AnswerCase { "No", false, { "n" }, false,
            "pellam-cli: \"out.lic\" already exists; overwrite it? [y/N] pellam-cli: refused\n" },
        AnswerCase { "EmptyKeepsTheFile", false, { "" }, false,
            "pellam-cli: \"out.lic\" already exists; overwrite it? [y/N] pellam-cli: refused\n" },
        AnswerCase { "EndOfInput", false, { std::nullopt }, false,
            "pellam-cli: \"out.lic\" already exists; overwrite it? [y/N] \npellam-cli: refused\n" },
        AnswerCase { "AskedAgainUntilAnswered", false, { "maybe", "y" }, true,
            "pellam-cli: \"out.lic\" already exists; overwrite it? [y/N] "
            "pellam-cli: please answer y or n\n"
            "pellam-cli: \"out.lic\" already exists; overwrite it? [y/N] " },
        AnswerCase { "EmptyCreatesTheFolder", true, { "" }, true, kCreate },
        AnswerCase { "NoFolder", true, { "no" }, false,
            "pellam-cli: the folder \"new\" does not exist; create it? [Y/n] pellam-cli: "
            "refused\n" },
        AnswerCase { "EndOfInputAtTheFolder", true, { std::nullopt }, false,
            "pellam-cli: the folder \"new\" does not exist; create it? [Y/n] \n"
            "pellam-cli: refused\n" }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CliTest, YesAsksNothingOnATerminal)
{
    WriteBytes(m_dir / "out.lic", "old");
    // "n" is scripted, so if the question were asked anyway the file would be kept and the run
    // would fail.
    CScriptedTerminal terminal({ "n" });
    const char* argv[] = { "pellam-cli", "make", "--feature", "a", "--permanent", "--vendor",
        "acme", "-o", "out.lic", "--yes" };
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(int(std::size(argv)), argv, in, out, err, kTestToday, &terminal), 0);
    // --yes skips the question entirely: the terminal is never asked, not even once.
    EXPECT_EQ(terminal.Asked(), 0u);
    // The run names its vendor, so no warning is printed either, and standard error stays empty.
    EXPECT_EQ(err.str(), "");
}

// A warning about a value that the entries take from the stored form is the
// same for each of them: a batch says it once, and a warning about a value
// an entry gives itself stays with its line.
TEST_F(CliTest, AWarningAboutAStoredValueIsWrittenOncePerRun)
{
    // The stored start date has a two-digit year, which the first warning is about.
    ASSERT_EQ(RunPellamCli({ "settings", "set", "Start Date", "1-jan-27" }).status, 0);
    const std::string input = "{\"feature\":\"a\"}\n{\"feature\":\"b\"}\n"
                              "{\"feature\":\"c\",\"expiration\":\"9-dec-27\"}\n"
                              "{\"feature\":\"d\",\"expiration\":\"9-dec-27\"}\n";
    const CliRun result = RunPellamCli({ "make", "--input", "-" }, input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
        "pellam-cli: standard input:1: warning: \"startDate\": \"1-jan-27\" (the stored value) has "
        "a "
        "two-digit year; a licence server may read it in another century than meant\n"
            + NoVendor("standard input:1")
            + "pellam-cli: standard input:3: warning: \"expiration\": \"9-dec-27\" has a two-digit "
              "year; a "
              "licence server may read it in another century than meant\n"
              "pellam-cli: standard input:4: warning: \"expiration\": \"9-dec-27\" has a two-digit "
              "year; a "
              "licence server may read it in another century than meant\n");
}

} // namespace
