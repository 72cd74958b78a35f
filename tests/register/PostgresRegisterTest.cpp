// The register on a PostgreSQL server: reading its address and keeping the
// password out of every text, the schema's version table and what is
// refused, a server that goes away in the middle of a batch, and one that
// cannot be reached.
#include "register/PostgresRegister.h"

#include "register/Migrations.h"
#include "register/RegisterTestSupport.h"
#include "server/PostgresAddress.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct AddressCase {
    const char* name;
    const char* uri;
    bool hasPassword;
    int connectTimeout;
    const char* shown;
};

class ServerAddressTest : public ::testing::TestWithParam<AddressCase> { };

TEST_P(ServerAddressTest, IsReadWithItsPasswordKeptOut)
{
    const AddressCase& address = GetParam();
    ::unsetenv("PGCONNECT_TIMEOUT");
    const Result<ServerAddress> read = ReadServerAddress(address.uri);
    ASSERT_TRUE(read) << FailureText(read.failure());
    EXPECT_EQ(read->hasPassword, address.hasPassword);
    EXPECT_EQ(read->connectTimeout, address.connectTimeout);
    EXPECT_EQ(ShownServerAddress(address.uri), address.shown);
    EXPECT_EQ(StoredRegisterRefusal(address.uri).has_value(), address.hasPassword);

    // The wait is bounded whatever the address says: the parameter after
    // the address wins over the address's own.
    const ConnectParameters parameters = ConnectParametersOf(*read);
    ASSERT_GE(parameters.keywords.size(), 2u);
    EXPECT_EQ(parameters.keywords[0], "dbname");
    EXPECT_EQ(parameters.keywords[1], "connect_timeout");
    EXPECT_EQ(parameters.values[1], std::to_string(address.connectTimeout));
}

INSTANTIATE_TEST_SUITE_P(Addresses, ServerAddressTest,
    ::testing::Values(
        AddressCase { "Plain", "postgresql://desk@db.example:5432/licences?sslmode=require", false,
            10, "postgresql://desk@db.example:5432/licences?sslmode=require" },
        AddressCase { "ShortScheme", "postgres://desk@db.example/licences", false, 10,
            "postgres://desk@db.example/licences" },
        AddressCase { "PasswordInTheUserPart", "postgresql://desk:s3cret@db.example/licences", true,
            10, "postgresql://desk:********@db.example/licences" },
        AddressCase { "PercentEncodedPassword", "postgresql://desk:p%40ss@db.example/licences",
            true, 10, "postgresql://desk:********@db.example/licences" },
        AddressCase { "PasswordParameter",
            "postgresql://desk@db.example/licences?password=s3cret&sslmode=verify-full", true, 10,
            "postgresql://desk@db.example/licences?password=********&sslmode=verify-full" },
        AddressCase { "ShortTimeoutKept", "postgresql://desk@db.example/l?connect_timeout=2", false,
            2, "postgresql://desk@db.example/l?connect_timeout=2" },
        AddressCase { "LongTimeoutBounded", "postgresql://desk@db.example/l?connect_timeout=60",
            false, 10, "postgresql://desk@db.example/l?connect_timeout=60" },
        AddressCase { "ForeverBounded", "postgresql://desk@db.example/l?connect_timeout=0", false,
            10, "postgresql://desk@db.example/l?connect_timeout=0" }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ServerAddressRefusalTest, AnAddressLibpqCannotReadIsBadInputWithoutItsPassword)
{
    const Result<ServerAddress> read
        = ReadServerAddress("postgresql://desk:s3cret@db.example/l?nosuchparameter=1");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().kind, FailureKind::kBadInput);
    EXPECT_EQ(FailureText(read.failure()).find("s3cret"), std::string::npos) << read.reason();
}

class PostgresRegisterTest : public RegisterBackendTestBase, public ::testing::Test {
protected:
    void SetUp() override { SkipWithoutCluster(RegisterBackend::kPostgresql); }
    void TearDown() override
    {
        // A test that stopped the server leaves it running for the next one.
        if (m_stopped) {
            EXPECT_TRUE(ControlTestCluster("start"));
        }
    }

    // The server's tables and their rows, to tell that nothing changed.
    std::string Snapshot()
    {
        CPgConnection db;
        if (!db.Connect({ "dbname" }, { Location() }, {}))
            return "(no connection)";
        Result<CPgResult> rows = db.Execute(
            "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_catalog.pg_tables "
            "WHERE schemaname = 'public'");
        std::string snapshot = rows ? std::string(rows->Text(0, 0)) : rows.reason();
        Result<CPgResult> version = db.Execute("SELECT to_regclass('pellam_schema') IS NOT NULL");
        if (version && version->Text(0, 0) == "t") {
            Result<CPgResult> number = db.Execute("SELECT string_agg(version::text, ',') "
                                                  "FROM pellam_schema");
            snapshot += number ? " version " + std::string(number->Text(0, 0)) : number.reason();
        }
        return snapshot;
    }

    bool m_stopped = false;
};

TEST_F(PostgresRegisterTest, TheSchemaIsVersionedAndMigratedOnce)
{
    {
        const std::unique_ptr<IRegister> reg = OpenForTest(Location());
        ASSERT_TRUE(reg);
    }
    EXPECT_EQ(Snapshot(),
        "pellam_schema,records,writes version " + std::to_string(RegisterSchemaVersion()));
    const std::unique_ptr<IRegister> reg = OpenForTest(Location());
    ASSERT_TRUE(reg);
    EXPECT_EQ(RecordText(*reg, m_temp / "a.lic", "a", kThreeEntries).size(), 3u);
    EXPECT_EQ(Snapshot(),
        "pellam_schema,records,writes version " + std::to_string(RegisterSchemaVersion()));
}

// A database that is not this program's register, or one of a newer
// version, is refused whatever the access, named, and left as it was.
TEST_F(PostgresRegisterTest, ADatabaseItCannotUseIsRefusedAndLeftAlone)
{
    struct Case {
        const char* name;
        SqlLiteral sql;
        const char* reason;
    };
    const Case cases[] = {
        { "NewerSchema",
            "CREATE TABLE pellam_schema (version INTEGER NOT NULL); "
            "INSERT INTO pellam_schema VALUES (99); CREATE TABLE future (x INTEGER)",
            "newer version of Pellam (register schema 99" },
        { "AnotherProgramsTables",
            "CREATE TABLE cookies (name TEXT); INSERT INTO cookies VALUES "
            "('x')",
            "holds another program's tables" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        m_location.clear();
        m_database = CreateTestDatabase();
        m_location = TestClusterUri(m_database);
        RunTestSql(m_database, each.sql);
        const std::string before = Snapshot();
        for (RegisterAccess access : { RegisterAccess::kWrite, RegisterAccess::kRead }) {
            Result<std::unique_ptr<IRegister>> opened = OpenRegister(Location(), access);
            ASSERT_FALSE(opened);
            const Failure& failure = opened.failure();
            EXPECT_EQ(failure.file,
                "pellam@" + TestClusterSetting("PELLAM_TEST_PG_HOST") + ":"
                    + TestClusterSetting("PELLAM_TEST_PG_PORT") + "/" + m_database);
            EXPECT_NE(failure.reason.find(each.reason), std::string::npos) << failure.reason;
            EXPECT_EQ(failure.kind,
                access == RegisterAccess::kWrite ? FailureKind::kFailed : FailureKind::kBadInput);
        }
        EXPECT_EQ(Snapshot(), before);
    }
}

// The server stopped while a batch is being recorded: the batch fails with
// a message that names the server, nothing of it is kept, and once the
// server is back the same register records again.
TEST_F(PostgresRegisterTest, AServerGoneInTheMiddleOfABatchKeepsNothingOfIt)
{
    const std::unique_ptr<IRegister> reg = OpenForTest(Location());
    ASSERT_TRUE(reg);
    RecordText(*reg, m_temp / "before.lic", "before", kThreeEntries);

    {
        Result<std::unique_ptr<IRecording>> recording = reg->BeginRecording();
        ASSERT_TRUE(recording) << FailureText(recording.failure());
        WriteHeader header;
        header.file = m_temp / "batch.lic";
        header.customer = "batch";
        header.issuedAt = "2026-12-28T10:00:00Z";
        header.user = "desk";
        header.host = "here";
        header.writer = "test";
        Result<std::int64_t> write = (*recording)->AddWrite(header);
        ASSERT_TRUE(write) << FailureText(write.failure());
        LicenseFields none;
        std::optional<Failure> failed;
        for (int i = 0; i < 200 && !failed; ++i) {
            if (i == 100) {
                m_stopped = ControlTestCluster("stop");
                ASSERT_TRUE(m_stopped);
            }
            const std::string line
                = "FEATURE f" + std::to_string(i) + " acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
            std::vector<Finding> findings;
            ReadLicenseFileEntries(line, {}, findings, [&](const LicenseFileEntry& entry) {
                NewRecord record;
                record.fields = entry.fields;
                record.lines = entry.lines;
                Result<AddedRecord> added = (*recording)->AddRecord(*write, record);
                if (!added)
                    failed = added.failure();
            });
        }
        Result<void> committed = (*recording)->Commit();
        ASSERT_FALSE(committed);
        ASSERT_TRUE(failed);
        EXPECT_EQ(committed.failure().kind, FailureKind::kBadInput);
        EXPECT_EQ(committed.failure().file, reg->Name());
        EXPECT_NE(committed.reason().find("the register cannot be written"), std::string::npos)
            << committed.reason();
    }
    // Down, a listing says so too.
    Result<void> listed = reg->Query(IssuedQuery {}, [](const IssuedRecord&) {});
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.failure().kind, FailureKind::kBadInput);
    EXPECT_NE(listed.reason().find("cannot be reached"), std::string::npos) << listed.reason();

    ASSERT_TRUE(ControlTestCluster("start"));
    m_stopped = false;
    EXPECT_EQ(AllRecords(*reg).size(), 3u) << "nothing of the batch is kept";
    EXPECT_EQ(RecordText(*reg, m_temp / "after.lic", "after", kThreeEntries).size(), 3u);
    const std::unique_ptr<IRegister> other = OpenForTest(Location(), RegisterAccess::kRead);
    ASSERT_TRUE(other);
    EXPECT_EQ(AllRecords(*other).size(), 6u);
}

// An address where no server answers: refused at once (a closed port) or
// after the address's connect_timeout (an address that never answers), as
// bad input whatever the access, naming the server without its password.
TEST_F(PostgresRegisterTest, AServerThatCannotBeReachedIsNamedWithoutItsPassword)
{
    struct Case {
        const char* uri;
        const char* server;
    };
    const Case cases[] = {
        { "postgresql://desk:topsecret@127.0.0.1:1/licences", "desk@127.0.0.1:1/licences" },
        { "postgresql://desk@10.255.255.1/licences?connect_timeout=2&password=topsecret",
            "desk@10.255.255.1:5432/licences" },
    };
    for (const Case& each : cases) {
        for (RegisterAccess access : { RegisterAccess::kWrite, RegisterAccess::kRead }) {
            SCOPED_TRACE(each.uri);
            const auto start = std::chrono::steady_clock::now();
            Result<std::unique_ptr<IRegister>> opened = OpenRegister(each.uri, access);
            const auto waited = std::chrono::steady_clock::now() - start;
            ASSERT_FALSE(opened);
            const Failure& failure = opened.failure();
            EXPECT_EQ(failure.kind, FailureKind::kBadInput);
            EXPECT_EQ(failure.file, each.server);
            EXPECT_NE(
                failure.reason.find("the PostgreSQL server cannot be reached"), std::string::npos)
                << failure.reason;
            EXPECT_EQ(FailureText(failure).find("topsecret"), std::string::npos)
                << FailureText(failure);
            // The wait is the address's bound of 2 seconds, not libpq's
            // default of waiting for ever (a generous margin for a busy machine).
            EXPECT_LT(waited, std::chrono::seconds(8));
        }
    }
}

// A password given in the address is used, and appears in no name.
TEST_F(PostgresRegisterTest, APasswordInTheAddressIsUsedButNeverShown)
{
    const std::string uri = "postgresql://pellam:hunter2@/" + CreateTestDatabase()
        + "?host=" + TestClusterSetting("PELLAM_TEST_PG_HOST")
        + "&port=" + TestClusterSetting("PELLAM_TEST_PG_PORT");
    const std::unique_ptr<IRegister> reg = OpenForTest(uri);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->Name().find("hunter2"), std::string::npos) << reg->Name();
    EXPECT_EQ(reg->Name().rfind("pellam@", 0), 0u) << reg->Name();
}

} // namespace
