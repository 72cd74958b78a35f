// Recording: what a record holds, the same lines once, pending writes and
// their settling when a run is killed at any step, renewals and their
// conflicts, and several processes at once.
#include "io/AtomicFile.h"
#include "register/PendingWrites.h"
#include "register/RegisterTestSupport.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

namespace {

namespace fs = std::filesystem;

using RecorderTest = RegisterBackendTest;

TEST_P(RecorderTest, ARecordHoldsTheEntryAsReadWouldPrintIt)
{
    const std::unique_ptr<IRegister> reg = OpenForTest(Location());
    ASSERT_TRUE(reg);
    const std::string file = m_temp / "out/../acme.lic";
    RecordText(*reg, file, "acme", kThreeEntries);
    const std::vector<IssuedRecord> records = AllRecords(*reg);
    ASSERT_EQ(records.size(), 3u);

    // The second floating entry shares the first one's server lines: its
    // record has the server's fields, but only its own line.
    const IssuedRecord& view = records[1];
    EXPECT_EQ(FieldOf(view.fields, EntryField::kServerHostId), "80a1b2c3");
    EXPECT_EQ(FieldOf(view.fields, EntryField::kDaemonPath), "/opt/acmed");
    EXPECT_EQ(FieldOf(view.fields, EntryField::kSharing), "None");
    // An expiration of `1-jan-0` is expected to leave the expiration field empty, not to hold a
    // date.
    EXPECT_EQ(FieldOf(view.fields, EntryField::kExpiration), std::nullopt);
    // Only the entry's own FEATURE line is kept, with its CRLF ending, even though the shared
    // SERVER and DAEMON lines apply to it.
    EXPECT_EQ(view.lines, "FEATURE view acme 1.000 1-jan-0 3 0 \r\n");
    EXPECT_EQ(records[0].lines.substr(0, 7), "SERVER ");
    EXPECT_EQ(FieldOf(records[0].fields, EntryField::kSharing), "User and Host");

    // Fields a node-locked entry does not write are not kept.
    const IssuedRecord& cut = records[2];
    EXPECT_EQ(FieldOf(cut.fields, EntryField::kHostId), "0a0b0c0d");
    // The node-locked entry's count of 0 is not written, so the count field is absent.
    EXPECT_EQ(FieldOf(cut.fields, EntryField::kCount), std::nullopt);
    // The quoted VENDOR_STRING value is kept under the vendor-info field without its quotes.
    EXPECT_EQ(FieldOf(cut.fields, EntryField::kVendorInfo), "Example Ltd");

    EXPECT_EQ(cut.file, m_temp / "acme.lic");
    EXPECT_EQ(cut.customer, "acme");
    // The user and host must be those of the process that recorded the entry.
    EXPECT_EQ(cut.user, ThisUser());
    EXPECT_EQ(cut.host, ThisProcess().host);
    // The streamed value shows the stored timestamp when it is not an ISO moment.
    EXPECT_TRUE(IsIsoMoment(cut.issuedAt)) << cut.issuedAt;
    EXPECT_EQ(cut.state, RecordState::kIssued);
}

TEST_P(RecorderTest, TheSameLinesWrittenAgainToTheSameFileAreOneRecord)
{
    const std::unique_ptr<IRegister> reg = OpenForTest(Location());
    ASSERT_TRUE(reg);
    const std::vector<std::int64_t> first = RecordText(*reg, m_temp / "a.lic", "a", kThreeEntries);
    const std::vector<std::int64_t> again = RecordText(*reg, m_temp / "a.lic", "a", kThreeEntries);
    // Recording the same text to the same file again returns the same ids, in the same order, and
    // adds no record.
    EXPECT_EQ(again, first);
    EXPECT_EQ(AllRecords(*reg).size(), 3u);

    // The same lines in another file were issued once more.
    const std::vector<std::int64_t> other = RecordText(*reg, m_temp / "b.lic", "b", kThreeEntries);
    EXPECT_EQ(AllRecords(*reg).size(), 6u);
    // The same text recorded to another file gets new ids, so there are 3 + 3 = 6 records.
    EXPECT_NE(other, first);

    // Twice in one new file: once.
    const std::string twice = "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
    // The text holds the same entry twice. Both entries are read, both map to one id, and the
    // register grows by one, from 6 to 7.
    const std::vector<std::int64_t> ids = RecordText(*reg, m_temp / "c.lic", "c", twice + twice);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(AllRecords(*reg).size(), 7u);

    // Standard output may go anywhere: the same lines sent there again are
    // one record only for the same customer.
    const std::vector<std::int64_t> piped = RecordText(*reg, "-", "alpha", twice);
    EXPECT_EQ(RecordText(*reg, "-", "alpha", twice), piped);
    const std::vector<std::int64_t> forBeta = RecordText(*reg, "-", "beta", twice);
    ASSERT_EQ(forBeta.size(), 1u);
    ASSERT_EQ(piped.size(), 1u);
    EXPECT_NE(forBeta[0], piped[0]);
    EXPECT_EQ(AllRecords(*reg).size(), 9u);
    // A query filtered by customer returns only beta's one record, not alpha's record with the
    // same line.
    IssuedQuery byCustomer;
    byCustomer.customer = "beta";
    std::vector<std::int64_t> found;
    ASSERT_TRUE(reg->Query(byCustomer, [&](const IssuedRecord& r) { found.push_back(r.id); }));
    EXPECT_EQ(found, std::vector<std::int64_t> { forBeta[0] });
}

TEST_P(RecorderTest, ACustomerNameIsStoredVerbatim)
{
    // The name mixes quotes, a semicolon, comment markers, a backslash and non-ASCII bytes. All of
    // them must come back byte for byte.
    const std::string customer
        = "O'Brien \"Ltd\"; DROP TABLE records; -- /* x */ ' OR '1'='1 \\ \xe2\x82\xac";
    {
        // The writer lives in its own scope, so it is closed before the register is opened again
        // read-only. The read therefore sees only what was stored.
        const std::unique_ptr<IRegister> reg = OpenForTest(Location());
        ASSERT_TRUE(reg);
        RecordText(*reg, m_temp / "a.lic", customer, kThreeEntries);
    }
    const std::unique_ptr<IRegister> reg = OpenForTest(Location(), RegisterAccess::kRead);
    ASSERT_TRUE(reg);
    IssuedQuery byCustomer;
    byCustomer.customer = customer;
    std::vector<std::string> found;
    ASSERT_TRUE(
        reg->Query(byCustomer, [&](const IssuedRecord& r) { found.push_back(r.customer); }));
    // Three records, one per entry of kThreeEntries, each carrying the identical customer string.
    EXPECT_EQ(found, std::vector<std::string>(3, customer));
}

// A run recording a file, killed at each step: afterwards every licence file
// on disk has all its entries known, and the register tells what became of
// the entries whose file never appeared.
enum class KillAt { kBeforeRecording, kAfterRecording, kAfterRename };

// A kill step and what it must leave. `name` ends the test name, `fileExists` is whether the
// licence file is on disk, `records` is how many records the register holds, and `state` is the
// state each of them must be in.
struct KillCase {
    const char* name;
    KillAt step;
    bool fileExists;
    std::size_t records;
    RecordState state;
};

// Parameterised on back end × kill step. SetUp skips the server back end when no test cluster is
// present.
class KilledRunTest : public RegisterBackendTestBase,
                      public ::testing::TestWithParam<std::tuple<RegisterBackend, KillCase>> {
protected:
    void SetUp() override { SkipWithoutCluster(std::get<0>(GetParam())); }
};

TEST_P(KilledRunTest, LeavesNoFileTheRegisterDoesNotKnow)
{
    const KillCase& kill = std::get<1>(GetParam());
    const std::string file = m_temp / "acme.lic";
    const std::string location = Location();
    // The child writes one byte to this pipe when it reaches the chosen step. The parent blocks on
    // reading it, so the kill lands exactly at that step.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The run: record pending, put the file in place, confirm. It says
        // when it has reached the step and waits there to be killed.
        ::close(ready[0]);
        // Only the step matching `kill.step` signals and pauses. Every other step returns, and the
        // run goes on.
        auto reached = [&](KillAt step) {
            if (step != kill.step)
                return;
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            ::pause();
        };
        // The child opens its own register after the fork rather than sharing one with the parent.
        Result<std::unique_ptr<IRegister>> reg = OpenRegister(location, RegisterAccess::kWrite);
        if (!reg)
            ::_exit(2);
        CRegisterRecorder recorder(**reg);
        CAtomicFile out;
        // Each failure exits with its own status, 2 to 5. The parent prints it, which tells which
        // step failed.
        if (!recorder.Begin(file, "acme") || !out.Open(file))
            ::_exit(3);
        std::vector<Finding> findings;
        ReadLicenseFileEntries(kThreeEntries, {}, findings, [&](const LicenseFileEntry& entry) {
            LicenseFields fields;
            fields.type = kFloating;
            (void)recorder.Add(fields, entry.lines);
        });
        (void)out.Write(kThreeEntries);
        // Killed here, the register holds nothing and no file exists, so 0 records are expected.
        reached(KillAt::kBeforeRecording);
        if (!recorder.RecordPending())
            ::_exit(4);
        // Killed here, the records are pending and the file never appears. The next opener is
        // expected to mark all three as unwritten.
        reached(KillAt::kAfterRecording);
        if (!out.Commit())
            ::_exit(5);
        // Killed after Commit but before Confirm, the file exists. The three records are expected
        // to read as issued, and their lines must be found in the file.
        reached(KillAt::kAfterRename);
        ::_exit(6);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool reached = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // `reached` is false only when the child exited by itself, so WEXITSTATUS then holds one of
    // the statuses 2 to 6.
    ASSERT_TRUE(reached) << "the run ended with status " << WEXITSTATUS(status);

    EXPECT_EQ(fs::exists(file), kill.fileExists);
    // The next run that opens the register settles what the killed one left.
    const std::unique_ptr<IRegister> reg = OpenForTest(Location(), RegisterAccess::kRead);
    ASSERT_TRUE(reg);
    const std::vector<IssuedRecord> records = AllRecords(*reg);
    ASSERT_EQ(records.size(), kill.records);
    for (const IssuedRecord& record : records) {
        EXPECT_EQ(record.state, kill.state) << StateWord(record.state);
        if (kill.fileExists) {
            // Every record's lines must appear verbatim somewhere in the file's bytes.
            EXPECT_NE(ReadBytes(file).find(record.lines), std::string::npos);
        }
    }
}

// Two back ends times three steps gives six tests.
INSTANTIATE_TEST_SUITE_P(Steps, KilledRunTest,
    ::testing::Combine(::testing::Values(RegisterBackend::kSqlite, RegisterBackend::kPostgresql),
        ::testing::Values(KillCase { "BeforeRecording", KillAt::kBeforeRecording, false, 0,
                              RecordState::kIssued },
            KillCase {
                "AfterRecording", KillAt::kAfterRecording, false, 3, RecordState::kUnwritten },
            KillCase { "AfterRename", KillAt::kAfterRename, true, 3, RecordState::kIssued })),
    [](const auto& test) {
        // This builds a name such as `Sqlite_AfterRename`. BackendName is reused by building its
        // TestParamInfo from the back end and the test index.
        return BackendName({ std::get<0>(test.param), test.index }) + "_"
            + std::get<1>(test.param).name;
    });

TEST_P(RecorderTest, PendingWritesAreSettledOnlyOnceTheirRunIsGone)
{
    // A run in this process, alive: another opening leaves its write pending.
    {
        // The writer and the reader are both in this process. The process that recorded the
        // entries is still running, so its records stay pending.
        const std::unique_ptr<IRegister> writer = OpenForTest(Location());
        ASSERT_TRUE(writer);
        // Passing `false` stops after RecordPending, without Confirm.
        RecordText(*writer, m_temp / "live.lic", "live", kThreeEntries, false);
        const std::unique_ptr<IRegister> reader = OpenForTest(Location(), RegisterAccess::kRead);
        ASSERT_TRUE(reader);
        for (const IssuedRecord& record : AllRecords(*reader))
            EXPECT_EQ(record.state, RecordState::kPending);
    }

    // A run that ended without confirming: the file it never wrote makes its
    // records unwritten; what it sent to standard output is unconfirmed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Result<std::unique_ptr<IRegister>> reg = OpenRegister(Location(), RegisterAccess::kWrite);
        if (!reg)
            ::_exit(2);
        // RecordText writes no file, so `never.lic` never exists on disk.
        RecordText(**reg, m_temp / "never.lic", "never",
            "FEATURE a acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n", false);
        // Lines sent to "-" cannot be checked on disk, so they are expected to end unconfirmed
        // rather than unwritten.
        RecordText(**reg, "-", "-", "FEATURE b acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n", false);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A status of 0 means the child exited normally with code 0.
    ASSERT_EQ(status, 0);

    const std::unique_ptr<IRegister> reader = OpenForTest(Location(), RegisterAccess::kRead);
    ASSERT_TRUE(reader);
    // Keyed by customer: the three "live" records collapse into one key, which holds the last one
    // read.
    std::map<std::string, RecordState> states;
    for (const IssuedRecord& record : AllRecords(*reader))
        states[record.customer] = record.state;
    EXPECT_EQ(states["live"], RecordState::kPending);
    EXPECT_EQ(states["never"], RecordState::kUnwritten);
    EXPECT_EQ(states["-"], RecordState::kUnconfirmed);
}

TEST_P(RecorderTest, AWriteThatFailedIsMarkedAndItsLinesMayBeRecordedAgain)
{
    const std::unique_ptr<IRegister> reg = OpenForTest(Location());
    ASSERT_TRUE(reg);
    CRegisterRecorder recorder(*reg);
    ASSERT_TRUE(recorder.Begin(m_temp / "a.lic", "a"));
    LicenseFields fields;
    const char line[] = "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
    // The id is known at Add, before anything is recorded.
    const Result<std::int64_t> id = recorder.Add(fields, line);
    ASSERT_TRUE(id);
    ASSERT_TRUE(recorder.RecordPending());
    // Abandon after RecordPending is expected to leave the one record unwritten.
    ASSERT_TRUE(recorder.Abandon());
    ASSERT_EQ(AllRecords(*reg).at(0).state, RecordState::kUnwritten);

    // Written at the next attempt: the same record, issued now.
    ASSERT_TRUE(recorder.Begin(m_temp / "a.lic", "a"));
    // Adding the same lines to the same file again gives back the unwritten record's id rather
    // than a new record.
    EXPECT_EQ(*recorder.Add(fields, line), *id);
    ASSERT_TRUE(recorder.RecordPending());
    ASSERT_TRUE(recorder.Confirm());
    const std::vector<IssuedRecord> records = AllRecords(*reg);
    ASSERT_EQ(records.size(), 1u);
    // Still one record, now moved from unwritten to issued.
    EXPECT_EQ(records[0].state, RecordState::kIssued);
}

TEST_P(RecorderTest, NothingIsRecordedWithoutRecordPending)
{
    const std::unique_ptr<IRegister> reg = OpenForTest(Location());
    ASSERT_TRUE(reg);
    {
        // The recorder goes out of scope after Add, without RecordPending, and the register must
        // stay empty.
        CRegisterRecorder recorder(*reg);
        ASSERT_TRUE(recorder.Begin(m_temp / "a.lic", "a"));
        LicenseFields fields;
        ASSERT_TRUE(recorder.Add(fields, "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n"));
    }
    EXPECT_TRUE(AllRecords(*reg).empty());
}

TEST_P(RecorderTest, ARenewalIsLinkedAndOneMadeMeanwhileIsRefused)
{
    const std::unique_ptr<IRegister> reg = OpenForTest(Location());
    ASSERT_TRUE(reg);
    const std::string original = "FEATURE cut acme 1.000 5-mar-2027 0 0 HOSTID=DEMO \r\n";
    const std::int64_t first = RecordText(*reg, m_temp / "a.lic", "a", original).at(0);

    // Renews `first` into b.lic. `known` lists the renewals of it that the caller has seen. The
    // lambda returns Add's result and runs RecordPending and Confirm only when Add succeeded.
    auto renew = [&](const char* expiration, std::vector<std::int64_t> known) {
        const RenewalLink link { first, std::move(known) };
        CRegisterRecorder recorder(*reg);
        EXPECT_TRUE(recorder.Begin(m_temp / "b.lic", "a"));
        LicenseFields fields;
        const std::string line
            = "FEATURE cut acme 1.000 " + std::string(expiration) + " 0 0 HOSTID=DEMO \r\n";
        Result<std::int64_t> added = recorder.Add(fields, line, &link);
        if (!added)
            return added;
        EXPECT_TRUE(recorder.RecordPending());
        EXPECT_TRUE(recorder.Confirm());
        return added;
    };

    // No renewal exists yet, so an empty `known` list is accepted.
    const Result<std::int64_t> second = renew("5-jun-2027", {});
    ASSERT_TRUE(second) << FailureText(second.failure());
    // Another desk renewed it a moment ago: a renewal that does not know of
    // it is refused, and names it.
    const Result<std::int64_t> doubled = renew("5-jul-2027", {});
    ASSERT_FALSE(doubled);
    EXPECT_NE(doubled.reason().find("renewed a moment ago by record " + std::to_string(*second)),
        std::string::npos)
        << doubled.reason();
    // Renewing it again knowingly is allowed.
    const Result<std::int64_t> third = renew("5-jul-2027", { *second });
    ASSERT_TRUE(third) << FailureText(third.failure());

    // Find returns a Result holding an optional, so the first `*` unwraps the Result.
    const std::optional<IssuedRecord> renewed = *reg->Find(first);
    ASSERT_TRUE(renewed);
    // renewedBy lists both renewals, in the order they were recorded.
    EXPECT_EQ(renewed->renewedBy, (std::vector<std::int64_t> { *second, *third }));
    EXPECT_EQ((*reg->Find(*third))->renews, first);
    // The refused renewal added nothing: the original plus two renewals.
    EXPECT_EQ(AllRecords(*reg).size(), 3u);

    // A link to id 999 is expected to name no record, so Add refuses it and names the id.
    const RenewalLink unknown { 999, {} };
    CRegisterRecorder recorder(*reg);
    ASSERT_TRUE(recorder.Begin(m_temp / "c.lic", "a"));
    LicenseFields fields;
    const Result<std::int64_t> missing = recorder.Add(fields, original, &unknown);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.reason().find("there is no record 999"), std::string::npos);
}

// Runs `body` in `count` forked children that start together, and gives
// their exit statuses.
std::vector<int> RunTogether(int count, const std::function<int(int)>& body)
{
    // The children block reading this pipe. Once the parent has closed its write end after forking
    // all of them, and each child has closed its inherited copy, every read returns at once.
    int start[2];
    if (::pipe(start) != 0)
        return {};
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char byte;
            (void)!::read(start[0], &byte, 1); // returns when the parent closes its end
            ::alarm(120);
            ::_exit(body(i));
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    std::vector<int> statuses;
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A normal exit gives its code. A signal gives 1000 plus the signal number: a child
        // stopped by the 120-second alarm reads 1014 on Linux, where SIGALRM is 14.
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status));
    }
    return statuses;
}

TEST_P(RecorderTest, FourProcessesRecordingAtOnceLoseNothing)
{
    const std::string location = Location();
    const std::vector<int> statuses = RunTogether(4, [&](int process) {
        Result<std::unique_ptr<IRegister>> reg = OpenRegister(location, RegisterAccess::kWrite);
        if (!reg) {
            std::fprintf(stderr, "%s\n", FailureText(reg.failure()).c_str());
            return 2;
        }
        // Each entry in its own transaction, so that the four interleave.
        for (int i = 0; i < 500; ++i) {
            CRegisterRecorder recorder(**reg);
            // The name holds both the process and the round, as in `f2_17`, so no two of the 2000
            // lines are equal and none is merged with another.
            const std::string line = "FEATURE f" + std::to_string(process) + "_" + std::to_string(i)
                + " acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
            LicenseFields fields;
            if (!recorder.Begin(m_temp / "a.lic", "a") || !recorder.Add(fields, line))
                return 3;
            if (auto pending = recorder.RecordPending(); !pending) {
                std::fprintf(stderr, "%s\n", FailureText(pending.failure()).c_str());
                return 4;
            }
            if (!recorder.Confirm())
                return 5;
        }
        return 0;
    });
    // Every child recorded all 500 of its entries.
    EXPECT_EQ(statuses, (std::vector<int> { 0, 0, 0, 0 }));
    const std::unique_ptr<IRegister> reg = OpenForTest(location, RegisterAccess::kRead);
    ASSERT_TRUE(reg);
    std::set<std::int64_t> ids;
    std::set<std::string> lines;
    for (const IssuedRecord& record : AllRecords(*reg)) {
        ids.insert(record.id);
        lines.insert(record.lines);
    }
    // 4 processes × 500 entries = 2000 distinct ids, and as many distinct lines.
    EXPECT_EQ(ids.size(), 2000u);
    EXPECT_EQ(lines.size(), 2000u);
}

// Four desks saving the same lines to the same file at the same moment (a
// shared folder, a script started twice) make one record between them.
TEST_P(RecorderTest, TheSameLinesFromFourDesksAtOnceAreOneRecord)
{
    const std::string location = Location();
    // All four processes record to this one file under one customer.
    const std::string file = m_temp / "shared.lic";
    const std::vector<int> statuses = RunTogether(4, [&](int) {
        Result<std::unique_ptr<IRegister>> reg = OpenRegister(location, RegisterAccess::kWrite);
        if (!reg)
            return 2;
        for (int round = 0; round < 20; ++round) {
            CRegisterRecorder recorder(**reg);
            LicenseFields fields;
            // Round `round` yields the same line in every process, so the four copies of each line
            // are expected to merge into one record.
            const std::string line
                = "FEATURE f" + std::to_string(round) + " acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
            if (!recorder.Begin(file, "shared") || !recorder.Add(fields, line)
                || !recorder.RecordPending() || !recorder.Confirm())
                return 3;
        }
        return 0;
    });
    EXPECT_EQ(statuses, (std::vector<int> { 0, 0, 0, 0 }));
    const std::unique_ptr<IRegister> reg = OpenForTest(location, RegisterAccess::kRead);
    ASSERT_TRUE(reg);
    // 20 records, one per round, not 4 × 20 = 80.
    EXPECT_EQ(AllRecords(*reg).size(), 20u);
}

// Four desks renewing the same licence at the same moment, none of them
// knowing of the others' renewals: one renewal is recorded, the other three
// are refused and name it.
TEST_P(RecorderTest, OneOfFourDesksRenewingAtOnceWins)
{
    const std::string location = Location();
    std::int64_t first = 0;
    {
        // The licence to renew is recorded, and its register closed, before the fork. The children
        // open their own registers.
        const std::unique_ptr<IRegister> reg = OpenForTest(location);
        ASSERT_TRUE(reg);
        first = RecordText(
            *reg, m_temp / "a.lic", "a", "FEATURE cut acme 1.000 5-mar-2027 0 0 HOSTID=DEMO \r\n")
                    .at(0);
    }
    const std::vector<int> statuses = RunTogether(4, [&](int process) {
        Result<std::unique_ptr<IRegister>> reg = OpenRegister(location, RegisterAccess::kWrite);
        if (!reg)
            return 2;
        const RenewalLink link { first, {} };
        CRegisterRecorder recorder(**reg);
        LicenseFields fields;
        // The year is 2028 + process, so process 2 writes `5-mar-2030`. The four lines differ and
        // cannot be merged as duplicates.
        const std::string line = "FEATURE cut acme 1.000 5-mar-20" + std::to_string(28 + process)
            + " 0 0 HOSTID=DEMO \r\n";
        // Each process writes its own file, so only the renewal link can make them conflict.
        if (!recorder.Begin(m_temp / ("renewal" + std::to_string(process) + ".lic"), "a"))
            return 3;
        const Result<std::int64_t> added = recorder.Add(fields, line, &link);
        // A refusal for the competing renewal gives 10. Any other refusal gives 4, so it cannot be
        // counted as a refusal of the expected kind.
        if (!added) {
            // Refused for the renewal recorded meanwhile, and nothing else.
            return added.reason().find("was renewed a moment ago by record") != std::string::npos
                ? 10
                : 4;
        }
        return recorder.RecordPending() && recorder.Confirm() ? 0 : 5;
    });
    // The statuses are sorted because which process wins is not fixed.
    std::vector<int> sorted = statuses;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int> { 0, 10, 10, 10 }));
    const std::unique_ptr<IRegister> reg = OpenForTest(location, RegisterAccess::kRead);
    ASSERT_TRUE(reg);
    // The original plus the single winning renewal.
    EXPECT_EQ(AllRecords(*reg).size(), 2u);
    EXPECT_EQ((*reg->Find(first))->renewedBy.size(), 1u);
}

TEST_P(RecorderTest, FourProcessesCreatingTheRegisterAtOnceDoNotCollide)
{
    // A register file in a folder that does not exist yet; a fresh database.
    const std::string location
        = OnServer() ? Location() : std::string(m_temp / "new/pellam/register.db");
    const std::vector<int> statuses = RunTogether(4, [&](int process) {
        Result<std::unique_ptr<IRegister>> reg = OpenRegister(location, RegisterAccess::kWrite);
        if (!reg) {
            std::fprintf(stderr, "%s\n", FailureText(reg.failure()).c_str());
            return 2;
        }
        CRegisterRecorder recorder(**reg);
        LicenseFields fields;
        const std::string line
            = "FEATURE f" + std::to_string(process) + " acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
        // Each process records a different line to standard output, so all 4 are expected to
        // survive as separate records.
        if (!recorder.Begin("-", "-") || !recorder.Add(fields, line) || !recorder.RecordPending()
            || !recorder.Confirm())
            return 3;
        return 0;
    });
    EXPECT_EQ(statuses, (std::vector<int> { 0, 0, 0, 0 }));
    const std::unique_ptr<IRegister> reg = OpenForTest(location, RegisterAccess::kRead);
    ASSERT_TRUE(reg);
    EXPECT_EQ(AllRecords(*reg).size(), 4u);
}

// Each RecorderTest runs once on SQLite and once on PostgreSQL. The server runs are skipped
// without a test cluster.
INSTANTIATE_TEST_SUITE_P(Backends, RecorderTest,
    ::testing::Values(RegisterBackend::kSqlite, RegisterBackend::kPostgresql), BackendName);

} // namespace
