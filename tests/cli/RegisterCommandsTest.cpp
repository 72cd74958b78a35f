// pellam-cli issued, issued show, issued import and verify end to end, on a
// register file in a temporary folder and on the fixed test day.
#include "register/LicenseFileEntries.h"
#include "register/RegisterLocation.h"
#include "register/RegisterRecorder.h"
#include "support/FileBytes.h"
#include "support/RunPellamCli.h"
#include "support/TempDir.h"
#include "support/TestPostgres.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The entries every verify case starts from: a floating entry with every
// field, a node-locked one and a permanent demo one, as make writes them.
constexpr char kIssuedEntries[]
    = "{\"feature\":\"draw\",\"type\":\"floating\",\"count\":\"10\",\"serverName\":\"lic1\","
      "\"serverHostId\":\"80a1b2c3\",\"port\":\"27000\",\"spxAddress\":\"01:02\","
      "\"daemonPath\":\"/opt/acmed\",\"vendorName\":\"acme\",\"sharing\":\"User and Host\","
      "\"expiration\":\"31-dec-2027\",\"startDate\":\"1-jan-2027\",\"vendorInfo\":\"Example Ltd\","
      "\"version\":\"2.0\"}\n"
      "{\"feature\":\"cut\",\"type\":\"node-locked\",\"hostId\":\"0a0b0c0d\","
      "\"expiration\":\"5-mar-2027\",\"vendorName\":\"acme\"}\n"
      "{\"feature\":\"glue\",\"type\":\"demo\",\"vendorName\":\"acme\"}\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        ADD_FAILURE() << "no " << from << " in the file";
    else
        text.replace(at, from.size(), to);
    return text;
}

// The line of `out` that starts with `prefix`.
std::string LineStarting(const std::string& out, const std::string& prefix)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix))
            return line;
    }
    return "(no line " + prefix + ")";
}

// One column of every CSV row after the header (the test's values hold no
// commas).
std::vector<std::string> CsvColumn(const std::string& csv, std::size_t column)
{
    std::vector<std::string> cells;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        std::string cell;
        for (std::size_t i = 0; i <= column; ++i)
            std::getline(row, cell, ',');
        if (!cell.empty() && cell.back() == '\r')
            cell.pop_back();
        cells.push_back(cell);
    }
    return cells;
}

void SetModificationDay(const std::string& path, int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    const sys_seconds moment = sys_days(std::chrono::year(year) / month / day) + hours(12);
    const timeval times[2]
        = { { moment.time_since_epoch().count(), 0 }, { moment.time_since_epoch().count(), 0 } };
    ::utimes(path.c_str(), times);
}

class RegisterCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", m_temp.Path().c_str(), 1);
        FreshRegister();
    }
    void TearDown() override { ::unsetenv("PELLAM_REGISTER"); }

    // Whether the commands run on a register on the test cluster's server
    // rather than a file: the whole table runs once on each (the suite runs
    // the program a second time beside a cluster, with
    // PELLAM_TEST_REGISTER=postgresql).
    static bool OnServer()
    {
        const char* backend = std::getenv("PELLAM_TEST_REGISTER");
        return backend != nullptr && std::string_view(backend) == "postgresql" && HasTestCluster();
    }

    // An empty register, named in PELLAM_REGISTER: a file that is not there
    // yet, or a new database.
    void FreshRegister()
    {
        if (OnServer()) {
            m_register = TestClusterUri(CreateTestDatabase());
        } else {
            m_register = m_temp / "register.db";
            fs::remove(m_register);
        }
        ::setenv("PELLAM_REGISTER", m_register.c_str(), 1);
    }

    std::string RegisterPath() const { return m_register; }

    // Writes a licence file with make and imports it into the register.
    std::string Issue(const std::string& file, const std::string& entries = kIssuedEntries)
    {
        const CliRun made = RunPellamCli({ "make", "--input", "-", "-o", file }, entries);
        EXPECT_EQ(made.status, 0) << made.err;
        const CliRun imported = RunPellamCli({ "issued", "import", file });
        EXPECT_EQ(imported.status, 0) << imported.err;
        return ReadBytes(file);
    }

    // Records `text` into the register as written to `file`, renewing the
    // record `renews` when it is not 0.
    void RecordRenewal(const std::string& file, const std::string& text, std::int64_t renews)
    {
        Result<std::unique_ptr<IRegister>> reg
            = OpenRegister(RegisterPath(), RegisterAccess::kWrite);
        ASSERT_TRUE(reg) << FailureText(reg.failure());
        CRegisterRecorder recorder(**reg);
        ASSERT_TRUE(recorder.Begin(file, fs::path(file).stem().string()));
        const RenewalLink link { renews, {} };
        std::vector<Finding> findings;
        ReadLicenseFileEntries(text, {}, findings, [&](const LicenseFileEntry& entry) {
            LicenseFields fields;
            const Result<std::int64_t> added = recorder.Add(fields, entry.lines, &link);
            EXPECT_TRUE(added) << FailureText(added.failure());
        });
        ASSERT_TRUE(recorder.RecordPending());
        ASSERT_TRUE(recorder.Confirm());
        WriteBytes(file, text);
    }

    CTempDir m_temp;
    CCurrentDir m_current { m_temp.Path() };
    std::string m_register;
};

// Each field changed on its own in a returned file is named with its issued
// and its found value; everything else still matches.
struct FieldCase {
    const char* name;
    const char* from;
    const char* to;
    const char* feature; // the entry it changes, as verify names it
    const char* change;
};

class VerifyFieldTest : public RegisterCommandsTest,
                        public ::testing::WithParamInterface<FieldCase> { };

TEST_P(VerifyFieldTest, NamesTheChangedField)
{
    const FieldCase& field = GetParam();
    const std::string issued = Issue("acme.lic");
    WriteBytes("returned.lic", Replaced(issued, field.from, field.to));
    const CliRun run = RunPellamCli({ "verify", "returned.lic" });
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(
                  std::string("\"") + field.feature + "\" changed since issued (nearest: record "),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(std::string("customer \"acme\", 2026-")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("): ") + field.change + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("3 entries in 1 file: 2 issued, 1 changed, 0 never issued\n"),
        std::string::npos)
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(Fields, VerifyFieldTest,
    ::testing::Values(FieldCase { "Feature", "FEATURE draw", "FEATURE paint", "paint",
                          "feature draw \u2192 paint" },
        FieldCase { "Expiration", "31-dec-2027", "31-dec-2099", "draw",
            "expiration 31-dec-2027 \u2192 31-dec-2099" },
        FieldCase { "Count", " 10 start", " 100 start", "draw", "count 10 \u2192 100" },
        FieldCase {
            "ServerName", "SERVER lic1", "SERVER lic2", "draw", "serverName lic1 \u2192 lic2" },
        FieldCase { "ServerHostId", "80a1b2c3", "80a1b2c4", "draw",
            "serverHostId 80a1b2c3 \u2192 80a1b2c4" },
        FieldCase { "Version", "acme 2.0", "acme 2.5", "draw", "version 2.0 \u2192 2.5" },
        FieldCase { "StartDate", "start:1-jan-2027", "start:2-jan-2027", "draw",
            "startDate 1-jan-2027 \u2192 2-jan-2027" },
        FieldCase { "Sharing", "DUP_GROUP=UH", "DUP_GROUP=SITE", "draw",
            "sharing \"User and Host\" \u2192 Site" },
        FieldCase { "Port", "TCP:27000", "TCP:27001", "draw", "port 27000 \u2192 27001" },
        FieldCase {
            "SpxAddress", "SPX:01:02", "SPX:01:03", "draw", "spxAddress 01:02 \u2192 01:03" },
        FieldCase { "VendorName", "FEATURE draw acme", "FEATURE draw acmex", "draw",
            "vendorName acme \u2192 acmex" },
        FieldCase { "DaemonPath", "/opt/acmed", "/opt/other", "draw",
            "daemonPath /opt/acmed \u2192 /opt/other" },
        FieldCase { "VendorInfo", "Example Ltd", "Example Inc", "draw",
            "vendorInfo \"Example Ltd\" \u2192 \"Example Inc\"" },
        FieldCase { "HostId", "HOSTID=0a0b0c0d", "HOSTID=0a0b0c0e", "cut",
            "hostId 0a0b0c0d \u2192 0a0b0c0e" },
        FieldCase { "Type", "HOSTID=0a0b0c0d", "HOSTID=ANY", "cut",
            "type node-locked \u2192 run-anywhere, hostId 0a0b0c0d \u2192 (none)" },
        FieldCase { "Permanent", "glue acme 1.000 1-jan-0", "glue acme 1.000 1-jan-2030", "glue",
            "expiration (none) \u2192 1-jan-2030" }),
    [](const auto& test) { return std::string(test.param.name); });

// What does not change an entry's fields does not matter: line ends, blank
// and comment lines, blanks at the ends of lines.
// Every command of the register whose output a full device loses says so
// and fails, whatever it would have answered otherwise.
TEST_F(RegisterCommandsTest, OutputThatCannotBeWrittenFails)
{
    Issue("acme.lic");
    const std::vector<std::vector<std::string>> commands = {
        { "issued" },
        { "issued", "--json" },
        { "issued", "--csv" },
        { "issued", "--expiring-within", "400" },
        { "issued", "show", "1" },
        { "issued", "import", "acme.lic" },
        { "verify", "acme.lic" },
        { "verify", "--json", "acme.lic" },
        { "renew", "1", "--days", "30" },
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : std::string()));
        const CliRun run = RunPellamCliTo("/dev/full", command);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(
            run.err, "pellam-cli: cannot write to standard output: No space left on device\n");
    }
}

TEST_F(RegisterCommandsTest, VerifyComparesFieldsNotBytes)
{
    const std::string issued = Issue("acme.lic");
    struct Case {
        const char* name;
        std::string text;
    };
    std::string lf = issued;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.replace(at, 2, "\n");
    std::string blanks = issued;
    for (std::size_t at = 0; (at = blanks.find("\r\n", at)) != std::string::npos; at += 5)
        blanks.replace(at, 2, "   \r\n");
    const Case cases[] = {
        { "unchanged", issued },
        { "LF line ends", lf },
        { "comments and blank lines",
            "# returned by the customer\r\n\r\n"
                + Replaced(issued, "FEATURE cut", "\r\n# ok\r\nFEATURE cut") + "\r\n\r\n" },
        { "trailing blanks", blanks },
    };
    for (const Case& each : cases) {
        WriteBytes("returned.lic", each.text);
        const CliRun run = RunPellamCli({ "verify", "returned.lic" });
        EXPECT_EQ(run.status, 0) << each.name << '\n' << run.out << run.err;
        EXPECT_NE(run.out.find("3 entries in 1 file: 3 issued, 0 changed, 0 never issued\n"),
            std::string::npos)
            << each.name << '\n'
            << run.out;
    }
    const CliRun run = RunPellamCli({ "verify", "acme.lic" });
    EXPECT_NE(run.out.find("acme.lic:3: \"draw\" issued (record 1, customer \"acme\", 20"),
        std::string::npos)
        << run.out;
}

TEST_F(RegisterCommandsTest, VerifyTellsAnEntryNeverIssuedAndAFileNotRead)
{
    const std::string issued = Issue("acme.lic");
    WriteBytes("returned.lic", issued + "FEATURE extra acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    const CliRun run = RunPellamCli({ "verify", "returned.lic", "missing.lic" });
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("returned.lic:6: \"extra\" never issued\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("4 entries in 1 file: 3 issued, 0 changed, 1 never issued; 1 file could "
                           "not be read\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("cannot read \"missing.lic\""), std::string::npos) << run.err;

    const CliRun json = RunPellamCli({ "verify", "--json", "returned.lic" });
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("{\"file\":\"returned.lic\",\"line\":6,\"feature\":\"extra\","
                            "\"verdict\":\"never issued\",\"id\":null,\"customer\":null,"
                            "\"issuedAt\":null,\"changes\":[]}\n"),
        std::string::npos)
        << json.out;
}

TEST_F(RegisterCommandsTest, ARenewedEntryIsVerifiedAgainstItsRenewal)
{
    const std::string issued = Issue("acme.lic");
    const std::string renewed = "FEATURE cut acme 1.000 5-mar-2028 0 0 HOSTID=0a0b0c0d \r\n";
    RecordRenewal(m_temp / "renewed.lic", renewed, 2);

    const CliRun run = RunPellamCli({ "verify", "renewed.lic", "acme.lic" });
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("renewed.lic:1: \"cut\" issued (record 4, customer \"renewed\""),
        std::string::npos)
        << run.out;
    // The older file is what was issued then, and says it was renewed since.
    EXPECT_NE(run.out.find("acme.lic:4: \"cut\" issued (record 2, customer \"acme\", "),
        std::string::npos);
    EXPECT_NE(run.out.find("; renewed since by record 4\n"), std::string::npos) << run.out;

    const CliRun json = RunPellamCli({ "verify", "--json", "renewed.lic" });
    EXPECT_NE(json.out.find("\"verdict\":\"issued\",\"id\":4,"), std::string::npos) << json.out;

    const CliRun shown = RunPellamCli({ "issued", "show", "4" });
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("Renewals, oldest first:\n    record 2, \"cut\" for \"acme\""),
        std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("  * record 4, \"cut\" for \"renewed\""), std::string::npos);
    EXPECT_NE(shown.out.find("Lines:\n  FEATURE cut acme 1.000 5-mar-2028 0 0 HOSTID=0a0b0c0d \n"),
        std::string::npos)
        << shown.out;
}

// Around the test day, 28-dec-2026: which licences expire within 30 days and
// which have expired, with permanent, renewed and never-written ones.
TEST_F(RegisterCommandsTest, ExpiringWithinAndExpiredAroundToday)
{
    auto demo = [](const char* feature, const char* expiration) {
        return std::string("FEATURE ") + feature + " acme 1.000 " + expiration
            + " 0 0 HOSTID=DEMO \r\n";
    };
    WriteBytes("old.lic",
        demo("yesterday", "27-dec-2026") + demo("in30", "27-jan-2027")
            + demo("today", "28-dec-2026") + demo("in31", "28-jan-2027")
            + demo("permanent", "1-jan-0") + demo("in13", "10-jan-2027")
            + demo("replaced", "5-jan-2027") + demo("lapsed", "1-dec-2026")
            + demo("short", "1-jan-27"));
    ASSERT_EQ(RunPellamCli({ "issued", "import", "old.lic" }).status, 0);
    // "replaced" (record 7) and "lapsed" (record 8) were renewed.
    RecordRenewal(m_temp / "renewal1.lic", demo("replaced", "5-jan-2028"), 7);
    RecordRenewal(m_temp / "renewal2.lic", demo("lapsed", "1-dec-2027"), 8);
    // An entry whose file never appeared.
    {
        Result<std::unique_ptr<IRegister>> reg
            = OpenRegister(RegisterPath(), RegisterAccess::kWrite);
        ASSERT_TRUE(reg);
        CRegisterRecorder recorder(**reg);
        ASSERT_TRUE(recorder.Begin("never.lic", "never"));
        ASSERT_TRUE(recorder.Add(LicenseFields {}, demo("unwritten", "2-jan-2027")));
        ASSERT_TRUE(recorder.RecordPending());
        ASSERT_TRUE(recorder.Abandon());
    }

    const CliRun soon = RunPellamCli({ "issued", "--expiring-within", "30", "--csv" });
    ASSERT_EQ(soon.status, 0) << soon.err;
    EXPECT_EQ(CsvColumn(soon.out, 4), (std::vector<std::string> { "today", "in13", "in30" }));
    EXPECT_EQ(CsvColumn(soon.out, 19), (std::vector<std::string> { "0", "13", "30" }));

    const CliRun expired = RunPellamCli({ "issued", "--expired", "--csv" });
    ASSERT_EQ(expired.status, 0) << expired.err;
    EXPECT_EQ(CsvColumn(expired.out, 4), (std::vector<std::string> { "yesterday" }));
    EXPECT_EQ(CsvColumn(expired.out, 19), (std::vector<std::string> { "-1" }));

    // The whole listing still shows every record, the never-written one
    // marked, and who renewed what.
    const CliRun all = RunPellamCli({ "issued" });
    EXPECT_EQ(all.status, 0);
    EXPECT_TRUE(LineStarting(all.out, "7 ").ends_with("  10")) << all.out;
    EXPECT_NE(LineStarting(all.out, "12 ").find("never written"), std::string::npos) << all.out;
    EXPECT_NE(LineStarting(all.out, "5 ").find("permanent"), std::string::npos) << all.out;
    EXPECT_NE(LineStarting(all.out, "9 ").find("1-jan-27     ?"), std::string::npos) << all.out;

    const CliRun wrong = RunPellamCli({ "issued", "--expiring-within", "soon" });
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(RunPellamCli({ "issued", "--expiring-within", "3", "--expired" }).status, 2);
}

TEST_F(RegisterCommandsTest, TheListingFiltersByCustomerFeatureHostAndDay)
{
    Issue("acme.lic");
    SetModificationDay("acme.lic", 2026, 1, 10);
    Issue("zenith.lic",
        "{\"feature\":\"cut\",\"type\":\"node-locked\",\"hostId\":\"77\",\"vendorName\":\"acme\"}"
        "\n");
    SetModificationDay("zenith.lic", 2026, 6, 1);
    // Imported once more with their times: the same lines, nothing new.
    FreshRegister();
    ASSERT_EQ(RunPellamCli({ "issued", "import", "acme.lic", "zenith.lic" }).status, 0);

    struct Case {
        std::vector<std::string> filter;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        { {}, { "1", "2", "3", "4" } },
        { { "--customer", "zenith" }, { "4" } },
        { { "--customer", "Zenith" }, {} },
        { { "--feature", "cut" }, { "2", "4" } },
        { { "--hostid", "80a1b2c3" }, { "1" } },
        { { "--hostid", "77" }, { "4" } },
        { { "--since", "2026-03-01" }, { "4" } },
        { { "--since", "1-jun-2026" }, { "4" } },
        { { "--since", "2-jun-2026" }, {} },
        { { "--feature", "cut", "--customer", "acme" }, { "2" } },
    };
    for (const Case& each : cases) {
        std::vector<std::string> args { "issued", "--csv" };
        args.insert(args.end(), each.filter.begin(), each.filter.end());
        const CliRun run = RunPellamCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(CsvColumn(run.out, 0), each.ids) << ::testing::PrintToString(each.filter);
    }
    EXPECT_EQ(RunPellamCli({ "issued", "--customer", "nobody" }).out, "No record matches.\n");
    const CliRun bad = RunPellamCli({ "issued", "--since", "2026-02-30" });
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--since \"2026-02-30\" is no day"), std::string::npos) << bad.err;
}

TEST_F(RegisterCommandsTest, ACustomerFullOfQuotesAndSqlIsListedVerbatim)
{
    // A file name cannot hold the slashes of a /* comment; the register
    // tests store one through the recorder.
    const std::string customer = "O'Brien \"Ltd\"; DROP TABLE records; -- x '=1";
    const std::string file = customer + ".lic";
    Issue(file, "{\"feature\":\"cut\",\"type\":\"demo\",\"vendorName\":\"acme\"}\n");

    const CliRun table = RunPellamCli({ "issued", "--customer", customer });
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("  " + customer + "  cut "), std::string::npos) << table.out;
    const CliRun json = RunPellamCli({ "issued", "--json" });
    EXPECT_NE(json.out.find("\"customer\":\"O'Brien \\\"Ltd\\\"; DROP TABLE records; -- x '=1\""),
        std::string::npos)
        << json.out;
    const CliRun csv = RunPellamCli({ "issued", "--csv" });
    EXPECT_NE(
        csv.out.find(",\"O'Brien \"\"Ltd\"\"; DROP TABLE records; -- x '=1\","), std::string::npos)
        << csv.out;
    EXPECT_NE(
        RunPellamCli({ "issued", "show", "1" }).out.find("  customer      \"" + customer + "\"\n"),
        std::string::npos);

    // A customer that a spreadsheet would run as a formula is kept as text.
    Issue("=HYPERLINK.lic", "{\"feature\":\"cut\",\"type\":\"demo\",\"vendorName\":\"acme\"}\n");
    EXPECT_EQ(CsvColumn(RunPellamCli({ "issued", "--csv" }).out, 2).back(), "'=HYPERLINK");
}

TEST_F(RegisterCommandsTest, AnExportTakenOverKeepsItsLinksAndIsTakenOnce)
{
    Issue("acme.lic");
    RecordRenewal(
        m_temp / "renewed.lic", "FEATURE cut acme 1.000 5-mar-2028 0 0 HOSTID=0a0b0c0d \r\n", 2);
    RecordRenewal(
        m_temp / "again.lic", "FEATURE cut acme 1.000 5-mar-2029 0 0 HOSTID=0a0b0c0d \r\n", 4);
    const CliRun exported = RunPellamCli({ "issued", "--json" });
    ASSERT_EQ(exported.status, 0);

    ::setenv("PELLAM_REGISTER", (m_temp / "team.db").c_str(), 1);
    const CliRun imported = RunPellamCli({ "issued", "import", "-" }, exported.out);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "<stdin>: 5 records added, 0 already in the register\n");
    // Ids, links, times, customers, files and users as they were.
    EXPECT_EQ(RunPellamCli({ "issued", "--json" }).out, exported.out);

    const CliRun again = RunPellamCli({ "issued", "import", "-" }, exported.out);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "<stdin>: 0 records added, 5 already in the register\n");
    EXPECT_EQ(RunPellamCli({ "issued", "--json" }).out, exported.out);

    // A record that renews one the export does not hold is refused, and the
    // whole export with it.
    const std::string orphan = exported.out.substr(exported.out.find("{\"id\":4"));
    ::setenv("PELLAM_REGISTER", (m_temp / "other.db").c_str(), 1);
    const CliRun refused = RunPellamCli({ "issued", "import", "-" }, orphan);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("<stdin>:1: record 4 renews record 2, which does not come before "
                               "it in the export; nothing was imported"),
        std::string::npos)
        << refused.err;
    EXPECT_EQ(RunPellamCli({ "issued", "--json" }).out, "");
}

TEST_F(RegisterCommandsTest, ImportingAFileWithErrorsRecordsNothing)
{
    WriteBytes("broken.lic",
        "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\nFEATURE two words acme 1.000 1-jan-0 "
        "0 0 HOSTID=DEMO \r\n");
    const CliRun run = RunPellamCli({ "issued", "import", "broken.lic" });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("broken.lic:2:9: error: the feature name \"two words\" holds a blank"),
        std::string::npos)
        << run.err;
    EXPECT_NE(
        run.err.find("broken.lic has errors; nothing was imported from it\n"), std::string::npos);
    EXPECT_EQ(RunPellamCli({ "issued", "--json" }).out, "");
}

TEST_F(RegisterCommandsTest, ARegisterThatCannotBeUsedIsNamedWithItsExitStatus)
{
    Issue("acme.lic");
    WriteBytes("not-a-register.db", "this is no database\n", 0600);
    ::setenv("PELLAM_REGISTER", (m_temp / "not-a-register.db").c_str(), 1);
    const std::string expected = m_temp / "not-a-register.db";

    // Reading: exit 2.
    for (std::vector<std::string> args : { std::vector<std::string> { "issued" },
             { "issued", "show", "1" }, { "verify", "acme.lic" } }) {
        const CliRun run = RunPellamCli(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err,
            "pellam-cli: " + expected
                + ": the register cannot be read: it is not a register: the file is not an "
                  "SQLite database\n");
    }
    // Recording: exit 1, the file as it was.
    const CliRun import = RunPellamCli({ "issued", "import", "acme.lic" });
    EXPECT_EQ(import.status, 1);
    EXPECT_EQ(import.err,
        "pellam-cli: " + expected
            + ": the register cannot be written: it is not a register: the file is not an SQLite "
              "database; nothing was imported\n");
    EXPECT_EQ(ReadBytes(expected), "this is no database\n");
}

TEST_F(RegisterCommandsTest, ShowNamesARecordThatIsNotThere)
{
    Issue("acme.lic");
    const CliRun missing = RunPellamCli({ "issued", "show", "99" });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "pellam-cli: the register holds no record 99\n");
    EXPECT_EQ(RunPellamCli({ "issued", "show", "x1" }).status, 2);
}

// A desk's register file taken over by the team's server: the export of
// the one imported into the other keeps ids, links, times, customers,
// files and users, answers the year's questions alike, and is taken once.
TEST_F(RegisterCommandsTest, ADeskRegisterMovesToTheTeamServer)
{
    if (!HasTestCluster())
        GTEST_SKIP() << "no test cluster: run through tests/support/with-postgres.sh";
    m_register = m_temp / "desk.db";
    ::setenv("PELLAM_REGISTER", m_register.c_str(), 1);
    Issue("acme.lic");
    SetModificationDay("acme.lic", 2026, 3, 1);
    Issue("zenith.lic",
        "{\"feature\":\"cut\",\"type\":\"node-locked\",\"hostId\":\"77\","
        "\"expiration\":\"10-jan-2027\",\"vendorName\":\"acme\"}\n");
    RecordRenewal(
        m_temp / "renewed.lic", "FEATURE cut acme 1.000 5-mar-2028 0 0 HOSTID=0a0b0c0d \r\n", 2);
    RecordRenewal(
        m_temp / "again.lic", "FEATURE cut acme 1.000 5-mar-2029 0 0 HOSTID=0a0b0c0d \r\n", 5);
    const std::vector<std::vector<std::string>> questions = {
        { "issued", "--json" },
        { "issued", "--expiring-within", "30", "--csv" },
        { "issued", "--customer", "zenith" },
        { "issued", "show", "5" },
        { "verify", "acme.lic", "renewed.lic" },
    };
    std::vector<CliRun> onDesk;
    for (const std::vector<std::string>& question : questions)
        onDesk.push_back(RunPellamCli(question));
    ASSERT_EQ(onDesk[0].status, 0) << onDesk[0].err;

    m_register = TestClusterUri(CreateTestDatabase());
    ::setenv("PELLAM_REGISTER", m_register.c_str(), 1);
    WriteBytes("desk.jsonl", onDesk[0].out);
    const CliRun imported = RunPellamCli({ "issued", "import", "desk.jsonl" });
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "desk.jsonl: 6 records added, 0 already in the register\n");
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const CliRun onServer = RunPellamCli(questions[i]);
        EXPECT_EQ(onServer.status, onDesk[i].status) << questions[i][1];
        EXPECT_EQ(onServer.out, onDesk[i].out) << questions[i][1];
        EXPECT_EQ(onServer.err, onDesk[i].err) << questions[i][1];
    }

    const CliRun again = RunPellamCli({ "issued", "import", "desk.jsonl" });
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "desk.jsonl: 0 records added, 6 already in the register\n");
    EXPECT_EQ(RunPellamCli({ "issued", "--json" }).out, onDesk[0].out);
}

// A server that does not answer: every command that reads or records says
// so, naming the server without its password, and exits 2.
TEST_F(RegisterCommandsTest, AServerThatCannotBeReachedIsNamedAndExits2)
{
    WriteBytes("acme.lic", "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    ::setenv("PELLAM_REGISTER", "postgresql://desk:topsecret@127.0.0.1:1/licences", 1);
    const struct {
        std::vector<std::string> args;
        const char* doing;
    } cases[] = {
        { { "issued" }, "read" },
        { { "issued", "--expiring-within", "30" }, "read" },
        { { "issued", "show", "1" }, "read" },
        { { "verify", "acme.lic" }, "read" },
        { { "issued", "import", "acme.lic" }, "written" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.args.back());
        const CliRun run = RunPellamCli(each.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("pellam-cli: desk@127.0.0.1:1/licences: the register cannot be "
                          + std::string(each.doing) + ": the PostgreSQL server cannot be reached: ",
                      0),
            0u)
            << run.err;
        EXPECT_NE(run.err.find("Connection refused"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("topsecret"), std::string::npos) << run.err;
    }
}

} // namespace
