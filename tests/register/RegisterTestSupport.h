// Shared by the register's tests: a register in a temporary folder, entries
// recorded as the command line and the window will record them, and what a
// register holds.
#pragma once

#include "register/LicenseFileEntries.h"
#include "register/RegisterLocation.h"
#include "register/RegisterRecorder.h"
#include "support/TempDir.h"
#include "support/TestPostgres.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The back ends every behaviour of the register is checked on.
enum class RegisterBackend { kSqlite, kPostgresql };

inline std::string BackendName(const ::testing::TestParamInfo<RegisterBackend>& info)
{
    return info.param == RegisterBackend::kSqlite ? "Sqlite" : "Postgresql";
}

// A test of the register run once on a file and once on a server: Location()
// is a register file in the test's folder, or a fresh database on the test
// cluster (the server's tests are skipped when the program does not run
// beside one).
class RegisterBackendTestBase {
protected:
    void SkipWithoutCluster(RegisterBackend backend)
    {
        m_backend = backend;
        if (backend == RegisterBackend::kPostgresql && !HasTestCluster())
            GTEST_SKIP() << "no test cluster: run through tests/support/with-postgres.sh";
    }

    bool OnServer() const { return m_backend == RegisterBackend::kPostgresql; }

    const std::string& Location()
    {
        if (m_location.empty()) {
            m_location = OnServer() ? TestClusterUri(m_database = CreateTestDatabase())
                                    : std::string(m_temp / "register.db");
        }
        return m_location;
    }

    CTempDir m_temp;
    RegisterBackend m_backend = RegisterBackend::kSqlite;
    std::string m_database; // on the server
    std::string m_location;
};

class RegisterBackendTest : public RegisterBackendTestBase,
                            public ::testing::TestWithParam<RegisterBackend> {
protected:
    void SetUp() override { SkipWithoutCluster(GetParam()); }
};

// Three entries as make writes them: a floating one that brings the server
// lines, a second floating one that shares them, and a node-locked one.
inline constexpr char kThreeEntries[]
    = "SERVER lic1 80a1b2c3 27000\r\n"
      "DAEMON acme /opt/acmed\r\n"
      "FEATURE draw acme 1.000 31-dec-2027 10 0 DUP_GROUP=UH \r\n"
      "FEATURE view acme 1.000 1-jan-0 3 0 \r\n"
      "FEATURE cut acme 1.000 5-mar-2027 0 0 HOSTID=0a0b0c0d VENDOR_STRING=\"Example Ltd\" \r\n";

inline std::unique_ptr<IRegister> OpenForTest(
    const std::string& path, RegisterAccess access = RegisterAccess::kWrite)
{
    Result<std::unique_ptr<IRegister>> opened = OpenRegister(path, access);
    if (!opened) {
        ADD_FAILURE() << FailureText(opened.failure());
        return nullptr;
    }
    return std::move(*opened);
}

// Records the entries of the licence text `text` as written to `file`, up to
// RecordPending; confirms them when `confirm`. Returns the records' ids.
inline std::vector<std::int64_t> RecordText(IRegister& reg, const std::string& file,
    const std::string& customer, const std::string& text, bool confirm = true,
    const RenewalLink* renewal = nullptr)
{
    std::vector<std::int64_t> ids;
    CRegisterRecorder recorder(reg);
    if (auto begun = recorder.Begin(file, customer); !begun) {
        ADD_FAILURE() << FailureText(begun.failure());
        return ids;
    }
    std::vector<Finding> findings;
    ReadLicenseFileEntries(text, {}, findings, [&](const LicenseFileEntry& entry) {
        LicenseFields fields;
        fields.type = FieldOf(entry.fields, EntryField::kType) == "floating" ? kFloating : kDemo;
        Result<std::int64_t> added = recorder.Add(fields, entry.lines, renewal);
        if (!added)
            ADD_FAILURE() << FailureText(added.failure());
        else
            ids.push_back(*added);
    });
    if (auto pending = recorder.RecordPending(); !pending)
        ADD_FAILURE() << FailureText(pending.failure());
    if (confirm) {
        if (auto confirmed = recorder.Confirm(); !confirmed)
            ADD_FAILURE() << FailureText(confirmed.failure());
    }
    return ids;
}

// Every record of the register, by id.
inline std::vector<IssuedRecord> AllRecords(IRegister& reg)
{
    std::vector<IssuedRecord> records;
    IssuedQuery all;
    if (auto listed
        = reg.Query(all, [&](const IssuedRecord& record) { records.push_back(record); });
        !listed)
        ADD_FAILURE() << FailureText(listed.failure());
    return records;
}
