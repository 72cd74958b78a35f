// make records what it issues: to a file, or to standard output that is not
// a terminal; one record for the same lines written again; nothing with
// --no-record; and nothing written at all when the register cannot record.
#include "register/RegisterLocation.h"
#include "register/RegisterTestSupport.h"
#include "support/FileBytes.h"
#include "support/RunPellamCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kTwoEntries[]
    = "{\"feature\":\"draw\",\"type\":\"floating\",\"count\":\"10\",\"serverName\":\"lic1\","
      "\"serverHostId\":\"80a1b2c3\",\"vendorName\":\"acme\",\"expiration\":\"31-dec-2027\"}\n"
      "{\"feature\":\"view\",\"type\":\"floating\",\"count\":\"3\",\"vendorName\":\"acme\","
      "\"expiration\":\"31-dec-2027\"}\n";

void RunSql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

class MakeRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", m_temp.Path().c_str(), 1);
        ::setenv("PELLAM_REGISTER", RegisterPath().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("PELLAM_REGISTER"); }

    std::string RegisterPath() const { return m_temp / "register.db"; }

    std::vector<IssuedRecord> Records()
    {
        if (!fs::exists(RegisterPath()))
            return {};
        const std::unique_ptr<IRegister> reg = OpenForTest(RegisterPath(), RegisterAccess::kRead);
        return reg ? AllRecords(*reg) : std::vector<IssuedRecord> {};
    }

    CTempDir m_temp;
    CCurrentDir m_current { m_temp.Path() };
};

// A file written by make: each entry recorded with its exact lines (those of
// the file, the shared server lines with the first), the file's absolute
// path, the customer from its name, the user, the host and the time, as
// issued; verify then knows the file.
TEST_F(MakeRecordTest, AFileIsRecordedEntryByEntry)
{
    fs::create_directory("licenses");
    const CliRun made
        = RunPellamCli({ "make", "--input", "-", "-o", "licenses/acme.lic" }, kTwoEntries);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<IssuedRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    const std::string file = ReadBytes("licenses/acme.lic");
    EXPECT_EQ(records[0].lines + records[1].lines, file);
    EXPECT_TRUE(records[0].lines.starts_with("SERVER lic1 80a1b2c3"));
    EXPECT_TRUE(records[1].lines.starts_with("FEATURE view "));
    for (const IssuedRecord& record : records) {
        EXPECT_EQ(record.file, m_temp / "licenses/acme.lic");
        EXPECT_EQ(record.customer, "acme");
        EXPECT_EQ(record.state, RecordState::kIssued);
        EXPECT_FALSE(record.user.empty());
        EXPECT_FALSE(record.host.empty());
        EXPECT_TRUE(IsIsoMoment(record.issuedAt)) << record.issuedAt;
    }
    EXPECT_EQ(FieldOf(records[1].fields, EntryField::kServerName), "lic1");
    EXPECT_EQ(FieldOf(records[1].fields, EntryField::kCount), "3");

    const CliRun verified = RunPellamCli({ "verify", "licenses/acme.lic" });
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
}

// Standard output is recorded when it is a pipe or a file (file "-", customer
// "-" unless named); on a terminal it is a preview, and with --no-record
// nothing is recorded: the register is not even made.
TEST_F(MakeRecordTest, WhatLeavesTheProgramIsRecordedAndAPreviewIsNot)
{
    const std::vector<std::string> entry { "make", "--feature", "draw", "--permanent", "--vendor",
        "acme" };
    auto run = [](std::vector<std::string> args, bool terminal) {
        args.insert(args.begin(), "pellam-cli");
        std::vector<const char*> argv;
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        std::istringstream in;
        std::ostringstream out, err;
        const int status
            = RunCli(int(argv.size()), argv.data(), in, out, err, kTestToday, nullptr, terminal);
        EXPECT_EQ(status, 0) << err.str();
        EXPECT_EQ(out.str().empty(), std::find(args.begin(), args.end(), "-o") != args.end());
    };

    run(entry, true);
    std::vector<std::string> noRecord = entry;
    noRecord.push_back("--no-record");
    run(noRecord, false);
    std::vector<std::string> toFile = noRecord;
    toFile.insert(toFile.end(), { "-o", "trial.lic" });
    run(toFile, false);
    EXPECT_FALSE(fs::exists(RegisterPath()));

    run(entry, false);
    std::vector<std::string> named = entry;
    named.insert(named.end(), { "--feature", "cut", "--customer", "O'Brien\"; DROP TABLE x; --" });
    named.erase(named.begin() + 1, named.begin() + 3);
    run(named, false);
    const std::vector<IssuedRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].file, "-");
    EXPECT_EQ(records[0].customer, "-");
    EXPECT_EQ(records[0].state, RecordState::kIssued);
    EXPECT_EQ(records[1].customer, "O'Brien\"; DROP TABLE x; --");
}

// The same lines written again to the same file are one record; different
// lines, or the same lines to another file, are records of their own.
TEST_F(MakeRecordTest, TheSameLinesToTheSameFileAreOneRecord)
{
    const std::vector<std::string> make { "make", "--feature", "draw", "--permanent", "--vendor",
        "acme", "--yes", "-o" };
    auto issue = [&](const std::string& file) {
        std::vector<std::string> args = make;
        args.push_back(file);
        const CliRun run = RunPellamCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
    };
    issue("a.lic");
    issue("a.lic");
    EXPECT_EQ(Records().size(), 1u);
    issue("b.lic");
    EXPECT_EQ(Records().size(), 2u);
}

// A run that stops at a refused entry records none of the entries before it.
TEST_F(MakeRecordTest, ARefusedRunRecordsNothing)
{
    const std::string input
        = std::string(kTwoEntries) + "{\"feature\":\"x\",\"type\":\"node-locked\"}\n";
    const CliRun run = RunPellamCli({ "make", "--input", "-", "-o", "acme.lic" }, input);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists("acme.lic"));
    EXPECT_EQ(Records().size(), 0u);
}

// A register that cannot record stops make before anything is written, with
// exit status 1 and a message naming the register, its reason and
// --no-record; the register stays exactly as it was, and --no-record writes.
struct Unusable {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
};

class UnusableRegisterTest : public MakeRecordTest,
                             public ::testing::WithParamInterface<Unusable> { };

TEST_P(UnusableRegisterTest, MakeWritesNothingAndLeavesTheRegisterAsItWas)
{
    GetParam().make(RegisterPath());
    const bool directory = fs::is_directory(RegisterPath());
    const std::string before = directory ? std::string() : ReadBytes(RegisterPath());
    WriteBytes("old.lic", "old licence\r\n");

    for (const std::vector<std::string>& output :
        { std::vector<std::string> { "-o", "new.lic" }, { "-o", "old.lic", "--yes" }, {} }) {
        std::vector<std::string> args { "make", "--feature", "draw", "--permanent", "--vendor",
            "acme" };
        args.insert(args.end(), output.begin(), output.end());
        const CliRun run = RunPellamCli(args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(
            "pellam-cli: " + RegisterPath() + ": the register cannot be written: "))
            << run.err;
        EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
        EXPECT_TRUE(
            run.err.ends_with("; nothing was written (--no-record writes without recording)\n"))
            << run.err;
    }
    EXPECT_FALSE(fs::exists("new.lic"));
    EXPECT_EQ(ReadBytes("old.lic"), "old licence\r\n");
    if (directory)
        EXPECT_TRUE(fs::is_empty(RegisterPath()));
    else
        EXPECT_EQ(ReadBytes(RegisterPath()), before);

    const CliRun unrecorded = RunPellamCli({ "make", "--feature", "draw", "--permanent", "--vendor",
        "acme", "-o", "new.lic", "--no-record" });
    EXPECT_EQ(unrecorded.status, 0) << unrecorded.err;
    EXPECT_TRUE(fs::exists("new.lic"));
}

INSTANTIATE_TEST_SUITE_P(Registers, UnusableRegisterTest,
    ::testing::Values(
        Unusable { "Directory", [](const std::string& path) { fs::create_directory(path); },
            "it is a directory" },
        Unusable { "NotADatabase",
            [](const std::string& path) { WriteBytes(path, "this is no database\n", 0600); },
            "the file is not an SQLite database" },
        Unusable { "NewerSchema",
            [](const std::string& path) {
                OpenForTest(path);
                RunSql(path, "PRAGMA user_version = 99");
            },
            "newer version of Pellam" },
        Unusable { "ReadOnly",
            [](const std::string& path) {
                OpenForTest(path);
                ::chmod(path.c_str(), 0400);
            },
            "it is read-only" }),
    [](const auto& test) { return std::string(test.param.name); });

// Another program holding the register's write lock past the timeout stops
// make the same way.
TEST_F(MakeRecordTest, ARegisterLockedPastTheTimeoutStopsMake)
{
    OpenForTest(RegisterPath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(RegisterPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const CliRun run = RunPellamCli(
        { "make", "--feature", "draw", "--permanent", "--vendor", "acme", "-o", "new.lic" });
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(RegisterPath()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--no-record"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("new.lic"));
}

} // namespace
