// pellam-cli renew end to end: recorded entries issued again with a new
// expiration and every other field as issued, written and recorded as make
// does, each linked to the record it renews; and what it refuses.
#include "cli/RenewCommand.h"
#include "register/RegisterTestSupport.h"
#include "settings/Registry.h"
#include "support/FileBytes.h"
#include "support/RunPellamCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A floating entry with its server, and a node-locked one, for "acme".
constexpr char kIssued[]
    = "{\"feature\":\"draw\",\"type\":\"floating\",\"count\":\"10\",\"serverName\":\"lic1\","
      "\"serverHostId\":\"80a1b2c3\",\"port\":\"27000\",\"daemonPath\":\"/opt/acmed\","
      "\"vendorName\":\"acme\",\"sharing\":\"User and Host\",\"expiration\":\"31-dec-2027\","
      "\"startDate\":\"1-jan-2027\",\"vendorInfo\":\"Example Ltd\",\"version\":\"2.0\"}\n"
      "{\"feature\":\"cut\",\"type\":\"node-locked\",\"hostId\":\"0a0b0c0d\","
      "\"expiration\":\"5-mar-2027\",\"vendorName\":\"acme\",\"port\":\"\",\"daemonPath\":\"\"}\n";

class RenewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", m_temp.Path().c_str(), 1);
        ::setenv("PELLAM_REGISTER", RegisterPath().c_str(), 1);
        const CliRun made = RunPellamCli({ "make", "--input", "-", "-o", "acme.lic" }, kIssued);
        ASSERT_EQ(made.status, 0) << made.err;
        ASSERT_EQ(Records().size(), 2u);
    }
    void TearDown() override { ::unsetenv("PELLAM_REGISTER"); }

    std::string RegisterPath() const { return m_temp / "register.db"; }

    std::vector<IssuedRecord> Records()
    {
        const std::unique_ptr<IRegister> reg = OpenForTest(RegisterPath(), RegisterAccess::kRead);
        return reg ? AllRecords(*reg) : std::vector<IssuedRecord> {};
    }

    CTempDir m_temp;
    CCurrentDir m_current { m_temp.Path() };
};

// Each renewal keeps every field as issued but the expiration, goes to the
// file, is recorded for the record's customer and linked to it both ways,
// and verifies as issued.
TEST_F(RenewTest, RenewalsKeepEveryFieldButTheExpirationAndAreLinked)
{
    const CliRun run = RunPellamCli({ "renew", "1", "2", "--days", "90", "-o", "renewed.lic" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<IssuedRecord> records = Records();
    ASSERT_EQ(records.size(), 4u);
    for (std::size_t i = 0; i < 2; ++i) {
        const IssuedRecord& old = records[i];
        const IssuedRecord& renewal = records[i + 2];
        EXPECT_EQ(renewal.renews, old.id);
        EXPECT_EQ(old.renewedBy, std::vector<std::int64_t> { renewal.id });
        EXPECT_EQ(renewal.customer, "acme");
        EXPECT_EQ(renewal.file, m_temp / "renewed.lic");
        EXPECT_EQ(FieldOf(renewal.fields, EntryField::kExpiration), "28-mar-2027");
        for (std::size_t f = 0; f < kEntryFieldCount; ++f) {
            if (EntryField(f) != EntryField::kExpiration) {
                EXPECT_EQ(renewal.fields[f], old.fields[f]) << RecordFieldKey(EntryField(f));
            }
        }
    }
    EXPECT_EQ(ReadBytes("renewed.lic"), records[2].lines + records[3].lines);
    const CliRun verified = RunPellamCli({ "verify", "renewed.lic" });
    EXPECT_EQ(verified.status, 0) << verified.out;
}

// The three ways to give the new expiration, ISO dates as in make; the
// renewal goes to standard output and is recorded there, for --customer.
TEST_F(RenewTest, TheNewExpirationIsGivenAsInMake)
{
    struct Case {
        std::vector<std::string> flags;
        std::optional<std::string> expiration;
    };
    const Case cases[] = {
        { { "--expiration", "2028-12-31" }, "31-dec-2028" },
        { { "--expiration", "5-jan-2029" }, "5-jan-2029" },
        { { "--permanent" }, std::nullopt },
    };
    std::size_t expected = 2;
    for (const Case& c : cases) {
        std::vector<std::string> args { "renew", "2", "--customer", "acme east" };
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const CliRun run = RunPellamCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<IssuedRecord> records = Records();
        ASSERT_EQ(records.size(), ++expected);
        const IssuedRecord& renewal = records.back();
        EXPECT_EQ(FieldOf(renewal.fields, EntryField::kExpiration), c.expiration) << c.flags[0];
        EXPECT_EQ(renewal.lines, run.out);
        EXPECT_EQ(renewal.file, "-");
        EXPECT_EQ(renewal.customer, "acme east");
        EXPECT_EQ(renewal.renews, 2);
    }
}

// What renew refuses, with nothing written and nothing recorded: wrong usage
// (exit 2), a record the register does not hold, and an entry that make
// would refuse (exit 1).
TEST_F(RenewTest, RefusalsWriteAndRecordNothing)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        { { "renew", "1" }, 2, "renew needs the new expiration" },
        { { "renew", "1", "--days", "9", "--permanent" }, 2, "exclude each other" },
        { { "renew", "x1", "--days", "9" }, 2, "\"x1\" is not a record's id" },
        { { "renew", "0", "--days", "9" }, 2, "\"0\" is not a record's id" },
        { { "renew", "1", "7", "--days", "9" }, 1,
            "pellam-cli: the register holds no record 7; nothing was written\n" },
        { { "renew", "1", "--days", "-3" }, 1, "record 1: " },
        { { "renew", "1", "--expiration", "2027-02-30" }, 1, "record 1: " },
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), { "-o", "renewed.lic" });
        const CliRun run = RunPellamCli(args);
        EXPECT_EQ(run.status, c.status) << args[1] << args[2] << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists("renewed.lic")) << args[2];
        EXPECT_EQ(Records().size(), 2u) << args[2];
    }
}

// A record renewed before is renewed again after a warning that names the
// later renewal.
TEST_F(RenewTest, RenewingARenewedRecordWarnsAndNamesTheLaterRenewal)
{
    ASSERT_EQ(RunPellamCli({ "renew", "2", "--days", "30", "-o", "a.lic" }).status, 0);
    const CliRun again = RunPellamCli({ "renew", "2", "--days", "60", "-o", "b.lic" });
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("pellam-cli: warning: record 2 was renewed already by record 3; it is "
                             "renewed again\n"),
        std::string::npos)
        << again.err;
    const std::vector<IssuedRecord> records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].renewedBy, (std::vector<std::int64_t> { 3, 4 }));
}

// Settings whose first reading runs `meanwhile`: the moment between renew's
// look-up of the records and its recording, when another desk may record.
class CSettingsWithAMoment final : public IRegistry {
public:
    explicit CSettingsWithAMoment(std::function<void()> meanwhile)
        : m_meanwhile(std::move(meanwhile))
    {
    }
    Result<std::optional<RegKey>> OpenKey(RegKey, std::string_view) override
    {
        if (m_meanwhile)
            std::exchange(m_meanwhile, nullptr)();
        return std::optional<RegKey>();
    }
    Result<RegKey> CreateKey(RegKey, std::string_view) override { return Fail("read only"); }
    Result<void> SetValue(RegKey, std::string_view, std::uint32_t, std::string_view) override
    {
        return Fail("read only");
    }
    Result<void> DeleteValue(RegKey, std::string_view) override { return Fail("read only"); }
    Result<void> FlushKey(RegKey) override { return {}; }
    Result<std::optional<std::size_t>> QueryValueSize(RegKey, std::string_view) override
    {
        return std::optional<std::size_t>();
    }
    Result<std::optional<RegValueInfo>> QueryValue(
        RegKey, std::string_view, char*, std::size_t) override
    {
        return std::optional<RegValueInfo>();
    }
    Result<std::optional<RegValue>> EnumValue(RegKey, std::size_t) override
    {
        return std::optional<RegValue>();
    }
    void CloseKey(RegKey) override { }

private:
    std::function<void()> m_meanwhile;
};

// Another desk renews the same record between renew's look-up and its
// recording: the renewal is refused, not silently doubled.
TEST_F(RenewTest, ARenewalRecordedMeanwhileIsRefused)
{
    CSettingsWithAMoment settings([this] {
        const std::unique_ptr<IRegister> reg = OpenForTest(RegisterPath());
        const RenewalLink link { 2, {} };
        RecordText(*reg, m_temp / "other.lic", "acme",
            "FEATURE cut acme 1.000 1-jan-2030 0 0 HOSTID=0a0b0c0d \r\n", true, &link);
    });
    CLI::App app;
    CRenewCommand renew(app);
    std::vector<std::string> args { "renewed.lic", "-o", "30", "--days", "2", "renew" };
    app.parse(args);
    std::ostringstream out, err;
    const int status = renew.Run(settings, kTestToday, out, err, nullptr, false);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("record 2 was renewed a moment ago by record 3"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("nothing was written"), std::string::npos) << err.str();
    // renew has no --no-record to point to: it issues from the register.
    EXPECT_EQ(err.str().find("--no-record"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists("renewed.lic"));
    const std::vector<IssuedRecord> records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].renewedBy, std::vector<std::int64_t> { 3 });
}

} // namespace
