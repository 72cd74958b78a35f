// The PostgreSQL register: connecting, the schema's version table and its
// migrations, recording in one transaction with the locks that keep several
// desks from doubling a record, and the queries behind `issued` and
// `verify`.
#include "register/PostgresRegister.h"

#include "register/BackEnd.h"
#include "register/ListingFilter.h"
#include "register/Migrations.h"
#include "server/PostgresAddress.h"
#include "text/Printable.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// The table that tells a register's database from any other, and holds the
// number of the last migration applied to it (one row).
constexpr char kInspectSchema[] = R"sql(
SELECT current_schema(),
    EXISTS (SELECT 1 FROM pg_catalog.pg_tables
        WHERE schemaname = current_schema() AND tablename = 'pellam_schema'),
    (SELECT count(*) FROM pg_catalog.pg_tables
        WHERE schemaname = current_schema() AND tablename <> 'pellam_schema')
)sql";

// The columns every record query reads, in the order ReadRecord takes them.
// renewed_by lists the renewals whose files were written (or are being).
#define PELLAM_RECORD_QUERY                                                                        \
    "SELECT r.id, r.feature, r.expiration, r.count, r.server_name, r.server_host_id, r.type, "     \
    "r.host_id, r.version, r.start_date, r.sharing, r.port, r.spx_address, r.vendor_name, "        \
    "r.daemon_path, r.vendor_info, r.lines, w.file, w.customer, w.issued_at, w.user_name, "        \
    "w.host_name, r.renews, w.state, "                                                             \
    "(SELECT string_agg(n.id::text, ',' ORDER BY n.id) FROM records n "                            \
    "JOIN writes nw ON nw.id = n.write_id WHERE n.renews = r.id AND nw.state <> 'unwritten') "     \
    "FROM records r JOIN writes w ON w.id = r.write_id"

// A statement name and its text, prepared together on each session start.
struct PreparedStatement {
    const char* name;
    SqlLiteral sql;
};

// Prepared once a session, run again and again.
constexpr PreparedStatement kStatements[] = {
    // One recording of a file at a time, across every desk: the same lines
    // written to the same file stay one record even when two desks record
    // them at the same moment. Two keys, so that the lock never meets the
    // one of the migrations (a single key).
    { "lock_file", "SELECT pg_advisory_xact_lock($1::integer, $2::integer)" },
    { "insert_write",
        "INSERT INTO writes (file, customer, issued_at, user_name, host_name, writer, state) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id" },
    { "file_written_before",
        "SELECT 1 FROM writes WHERE file = $1 AND id <> $2 "
        "AND (file <> '-' OR customer = $3) LIMIT 1" },
    { "find_same",
        "SELECT r.id, w.id, w.state FROM records r JOIN writes w ON w.id = r.write_id "
        "WHERE r.feature = $4 AND r.fields_digest = $1 AND w.file = $2 AND r.lines = $3 "
        "AND (w.file <> '-' OR w.customer = $5) "
        "LIMIT 1" },
    { "move_record", "UPDATE records SET write_id = $1 WHERE id = $2" },
    { "drop_empty_write",
        "DELETE FROM writes WHERE id = $1 "
        "AND NOT EXISTS (SELECT 1 FROM records WHERE write_id = $1)" },
    { "insert_record",
        "INSERT INTO records (write_id, renews, feature, expiration, count, server_name, "
        "server_host_id, type, host_id, version, start_date, sharing, port, spx_address, "
        "vendor_name, daemon_path, vendor_info, expires_on, host_key, lines, fields_digest) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, "
        "$18, $19, $20, $21) RETURNING id" },
    // The record being renewed stays locked until the renewal is recorded:
    // a desk renewing it at the same moment waits, then sees this renewal.
    { "lock_record", "SELECT 1 FROM records WHERE id = $1 FOR UPDATE" },
    { "renewals_of",
        "SELECT n.id FROM records n JOIN writes nw ON nw.id = n.write_id "
        "WHERE n.renews = $1 AND nw.state <> 'unwritten' ORDER BY n.id" },
    { "find_by_id", PELLAM_RECORD_QUERY " WHERE r.id = $1" },
    { "find_equal",
        PELLAM_RECORD_QUERY " WHERE r.feature = $2 AND r.fields_digest = $1 ORDER BY r.id DESC" },
    // The newest ids are picked from the index alone; only their records are
    // read in full.
    { "similar_feature",
        PELLAM_RECORD_QUERY " WHERE r.id IN (SELECT id FROM records WHERE feature = $1 "
                            "ORDER BY id DESC LIMIT $2) ORDER BY r.id DESC" },
    { "similar_host",
        PELLAM_RECORD_QUERY " WHERE r.id IN (SELECT id FROM records WHERE host_key = $1 "
                            "ORDER BY id DESC LIMIT $2) ORDER BY r.id DESC" },
    { "similar_expiry",
        PELLAM_RECORD_QUERY " WHERE r.id IN (SELECT id FROM records WHERE expires_on = $1 "
                            "ORDER BY id DESC LIMIT $2) ORDER BY r.id DESC" },
    { "set_state", "UPDATE writes SET state = $1 WHERE id = $2 AND state = $3" },
    { "pending_writes",
        "SELECT id, file, host_name, writer FROM writes WHERE state = 'pending' ORDER BY id" },
    { "lines_of_write", "SELECT lines FROM records WHERE write_id = $1 ORDER BY id" },
};

// Rows fetched at a time by a listing: memory stays small however many
// records it lists.
constexpr int kFetchRows = 1000;

// Column 0 of the record query is the id; the entry fields start at column 1 and run up to lines,
// which ReadRecord reads at column 16.
constexpr int kFirstFieldColumn = 1;

// Splits the comma list from string_agg into ids, "12,15" giving 12 and 15; an item that does not
// start with a number is skipped rather than failing the read.
std::vector<std::int64_t> ReadIdList(std::string_view text)
{
    std::vector<std::int64_t> ids;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        std::int64_t id = 0;
        if (std::from_chars(item.data(), item.data() + item.size(), id).ec == std::errc())
            ids.push_back(id);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

// Columns are read by position, so they must stay in step with PELLAM_RECORD_QUERY. A state word
// the program does not know is read as issued; renewedBy stays empty when the aggregate is NULL,
// which is when no written renewal exists.
IssuedRecord ReadRecord(const CPgResult& rows, int row)
{
    IssuedRecord record;
    record.id = rows.Integer(row, 0);
    for (std::size_t i = 0; i < kEntryFieldCount; ++i)
        record.fields[i] = rows.OptionalText(row, kFirstFieldColumn + int(i));
    record.lines = rows.Text(row, 16);
    record.file = rows.Text(row, 17);
    record.customer = rows.Text(row, 18);
    record.issuedAt = rows.Text(row, 19);
    record.user = rows.Text(row, 20);
    record.host = rows.Text(row, 21);
    if (!rows.IsNull(row, 22))
        record.renews = rows.Integer(row, 22);
    record.state = StateOfWord(rows.Text(row, 23)).value_or(RecordState::kIssued);
    if (!rows.IsNull(row, 24))
        record.renewedBy = ReadIdList(rows.Text(row, 24));
    return record;
}

// The lock key of a file: its name's FNV-1a, folded into 1024 keys. The
// server keeps every lock of a transaction in a table of a few thousand
// places shared by all sessions, so a recording of many files (an import of
// a desk's register) may hold only so many distinct ones; two files that
// share a key merely wait for each other.
constexpr std::uint32_t kFileLockKeys = 1024;

// The constants are the 32-bit FNV offset basis and prime; the hash folds into 0..1023 and travels
// as the second key of lock_file, beside kRegisterApplicationId.
std::int64_t FileLockKey(std::string_view file)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : file) {
        hash ^= c;
        hash *= 16777619u;
    }
    return std::int64_t(hash % kFileLockKeys);
}

} // namespace

// One write transaction of the register: its statements on the server.
class CPostgresRecording final : public CRecording {
public:
    // Marks the register as recording and inside a transaction, which makes BeginRecording refuse
    // a second recording and EnsureConnected refrain from reconnecting while this one lives.
    CPostgresRecording(CPostgresRegister& owner, CPgTransaction transaction)
        : CRecording(owner)
        , m_register(owner)
        , m_transaction(std::move(transaction))
    {
        m_register.m_recording = true;
        m_register.m_inTransaction = true;
    }
    // After a successful commit the transaction holds no connection and this rollback does
    // nothing; otherwise everything the recording did is undone. Both flags are cleared in either
    // case.
    ~CPostgresRecording() override
    {
        m_transaction.Rollback();
        m_register.m_recording = false;
        m_register.m_inTransaction = false;
    }

private:
    Result<std::int64_t> InsertWrite(const WriteHeader& header) override;
    Result<bool> FileWrittenBefore(
        const std::string& file, const std::string& customer, std::int64_t writeId) override;
    Result<std::optional<SameRecord>> FindSame(std::int64_t digest, const std::string& file,
        const std::string& customer, const NewRecord& record) override;
    Result<void> MoveRecord(std::int64_t recordId, std::int64_t writeId) override;
    Result<bool> LockRecord(std::int64_t id) override;
    Result<std::vector<std::int64_t>> RenewalsOf(std::int64_t id) override;
    Result<std::int64_t> InsertRecord(std::int64_t writeId, std::int64_t digest,
        const NewRecord& record, const std::optional<std::string>& expiresOn,
        const std::optional<std::string>& hostKey) override;
    Result<void> DropWriteIfEmpty(std::int64_t writeId) override;
    Result<void> CommitTransaction() override;
    Failure WriteFailure(Failure failure) const override
    {
        return m_register.WriteFailure(std::move(failure));
    }

    // Runs a prepared statement that returns no rows the recording needs.
    Result<void> Run(const char* statement, const CPgParams& params)
    {
        Result<CPgResult> ran = m_register.m_db.ExecutePrepared(statement, params);
        if (!ran)
            return ran.failure();
        return {};
    }

    // The register outlives the recording: the recording holds a reference to it and runs every
    // statement on its connection.
    CPostgresRegister& m_register;
    CPgTransaction m_transaction;
};

// The lock is taken inside the recording's transaction and held until it commits or rolls back, so
// a second desk writing the same file waits here before inserting its write.
Result<std::int64_t> CPostgresRecording::InsertWrite(const WriteHeader& header)
{
    // One recording of a file at a time, across every desk (see lock_file).
    if (auto locked = Run("lock_file",
            CPgParams().Integer(kRegisterApplicationId).Integer(FileLockKey(header.file)));
        !locked)
        return locked.failure();
    const std::string state(StateWord(header.state));
    Result<CPgResult> inserted = m_register.m_db.ExecutePrepared("insert_write",
        CPgParams()
            .Text(header.file)
            .Text(header.customer)
            .Text(header.issuedAt)
            .Text(header.user)
            .Text(header.host)
            .Text(header.writer)
            .Text(state));
    if (!inserted)
        return inserted.failure();
    // RETURNING gives a single row whose first column is the new write's id.
    return inserted->Integer(0, 0);
}

// Looks for another write of the same file, this one excluded; for standard output ("-") only an
// earlier write to the same customer counts.
Result<bool> CPostgresRecording::FileWrittenBefore(
    const std::string& file, const std::string& customer, std::int64_t writeId)
{
    Result<CPgResult> before = m_register.m_db.ExecutePrepared(
        "file_written_before", CPgParams().Text(file).Integer(writeId).Text(customer));
    if (!before)
        return before.failure();
    return before->Rows() > 0;
}

Result<std::optional<CRecording::SameRecord>> CPostgresRecording::FindSame(std::int64_t digest,
    const std::string& file, const std::string& customer, const NewRecord& record)
{
    // The parameters follow the statement's numbering: $1 digest, $2 file, $3 lines, $4 feature,
    // $5 customer.
    Result<CPgResult> same = m_register.m_db.ExecutePrepared("find_same",
        CPgParams()
            .Integer(digest)
            .Text(file)
            .Text(record.lines)
            .Text(FieldOf(record.fields, EntryField::kFeature))
            .Text(customer));
    if (!same)
        return same.failure();
    if (same->Rows() == 0)
        return std::optional<SameRecord>();
    // The record's id, its write's id, and whether that write was issued rather than pending or
    // unwritten.
    return std::optional(SameRecord { same->Integer(0, 0), same->Integer(0, 1),
        same->Text(0, 2) == StateWord(RecordState::kIssued) });
}

// The statement takes the write as $1 and the record as $2, the reverse of this method's
// arguments.
Result<void> CPostgresRecording::MoveRecord(std::int64_t recordId, std::int64_t writeId)
{
    return Run("move_record", CPgParams().Integer(writeId).Integer(recordId));
}

// Returns false when no record has this id; a true result leaves the row locked until the
// transaction ends.
Result<bool> CPostgresRecording::LockRecord(std::int64_t id)
{
    Result<CPgResult> exists
        = m_register.m_db.ExecutePrepared("lock_record", CPgParams().Integer(id));
    if (!exists)
        return exists.failure();
    return exists->Rows() > 0;
}

// Only renewals whose writes are not unwritten count, in ascending id order.
Result<std::vector<std::int64_t>> CPostgresRecording::RenewalsOf(std::int64_t id)
{
    Result<CPgResult> renewals
        = m_register.m_db.ExecutePrepared("renewals_of", CPgParams().Integer(id));
    if (!renewals)
        return renewals.failure();
    std::vector<std::int64_t> ids;
    for (int row = 0; row < renewals->Rows(); ++row)
        ids.push_back(renewals->Integer(row, 0));
    return ids;
}

// Parameters go in the statement's order: write, renewed record or NULL, every entry field (absent
// ones as NULL), expiry day, host key, lines and digest as $21.
Result<std::int64_t> CPostgresRecording::InsertRecord(std::int64_t writeId, std::int64_t digest,
    const NewRecord& record, const std::optional<std::string>& expiresOn,
    const std::optional<std::string>& hostKey)
{
    CPgParams params;
    params.Integer(writeId);
    if (record.renews)
        params.Integer(*record.renews);
    else
        params.Null();
    for (const std::optional<std::string>& field : record.fields)
        params.Text(field);
    params.Text(expiresOn).Text(hostKey).Text(record.lines).Integer(digest);
    Result<CPgResult> inserted = m_register.m_db.ExecutePrepared("insert_record", params);
    if (!inserted)
        return inserted.failure();
    return inserted->Integer(0, 0);
}

// The write is deleted only when no record points to it, so a write whose records were moved
// elsewhere goes away and one still holding records stays.
Result<void> CPostgresRecording::DropWriteIfEmpty(std::int64_t writeId)
{
    return Run("drop_empty_write", CPgParams().Integer(writeId));
}

// On failure the in-transaction flag stays set until the recording is destroyed, whose rollback
// then clears it.
Result<void> CPostgresRecording::CommitTransaction()
{
    if (auto committed = m_transaction.Commit(); !committed)
        return committed.failure();
    m_register.m_inTransaction = false;
    return {};
}

CPostgresRegister::CPostgresRegister(std::string name, CPgConnection db, const Options& options)
    : m_name(std::move(name))
    , m_db(std::move(db))
    , m_options(options)
{
}

CPostgresRegister::~CPostgresRegister() = default;

// Every read failure is reported as bad input and names the register's server as its file.
Failure CPostgresRegister::ReadFailure(Failure failure) const
{
    failure.file = m_name;
    failure.reason = "the register cannot be read: " + failure.reason;
    failure.kind = FailureKind::kBadInput;
    return failure;
}

// Unlike ReadFailure, the kind depends on whether the connection was lost.
Failure CPostgresRegister::WriteFailure(Failure failure) const
{
    failure.file = m_name;
    failure.reason = "the register cannot be written: " + failure.reason;
    // A server that went away is one that cannot be reached, whatever the
    // use; anything else the server refused.
    failure.kind = m_db.LostConnection() ? FailureKind::kBadInput : FailureKind::kFailed;
    return failure;
}

// The server's name is taken after Connect whether or not it worked, so even an unreachable
// server's failure names it. Migrate runs before StartSession because preparing a statement needs
// the tables it names to exist.
Result<std::unique_ptr<CPostgresRegister>> CPostgresRegister::Open(
    const std::string& uri, bool forWriting, const Options& options)
{
    const std::string doing
        = forWriting ? "the register cannot be written: " : "the register cannot be read: ";
    const Result<ServerAddress> address = ReadServerAddress(uri);
    if (!address) {
        Failure failure = address.failure();
        failure.reason = doing + failure.reason;
        return failure;
    }
    const ConnectParameters parameters = ConnectParametersOf(*address);
    CPgConnection db;
    const Result<void> connected
        = db.Connect(parameters.keywords, parameters.values, address->secrets);
    const std::string name = db.ServerName();
    if (!connected) {
        Failure failure
            = FailInput(doing + "the PostgreSQL server cannot be reached: " + connected.reason());
        failure.file = name;
        return failure;
    }
    std::unique_ptr<CPostgresRegister> reg(new CPostgresRegister(name, std::move(db), options));
    // When opened for reading every refusal counts as bad input; for writing only a lost
    // connection does, and a server's refusal stays a failure.
    auto refuse = [&](Failure failure) {
        failure.file = name;
        failure.reason = doing + failure.reason;
        if (!forWriting || reg->m_db.LostConnection())
            failure.kind = FailureKind::kBadInput;
        return failure;
    };
    if (auto migrated = reg->Migrate(); !migrated)
        return refuse(migrated.failure());
    if (auto started = reg->StartSession(); !started)
        return refuse(started.failure());
    return reg;
}

// A bare number for lock_timeout is read by the server as milliseconds, and false makes it hold
// for the whole session rather than one transaction. Both the setting and the prepared statements
// are lost on reconnect, which is why EnsureConnected calls this again.
Result<void> CPostgresRegister::StartSession()
{
    const std::string lockTimeout = std::to_string(m_options.lockTimeout.count());
    if (auto set = m_db.Execute(
            "SELECT set_config('lock_timeout', $1, false)", CPgParams().Text(lockTimeout));
        !set)
        return set.failure();
    for (const PreparedStatement& statement : kStatements) {
        if (auto prepared = m_db.Prepare(statement.name, statement.sql); !prepared)
            return prepared.failure();
    }
    return {};
}

namespace {

// What the inspection found: the current schema (none when the search path names no existing one),
// whether the version table exists, the version it holds, and how many other tables share the
// schema.
struct SchemaState {
    std::optional<std::string> schema; // where new tables go; none when no schema is there
    bool versioned = false; // the version table is there
    std::int64_t version = 0;
    std::int64_t otherTables = 0;
};

// The version table's existence arrives as the text "t" or "f" in libpq's text results. An empty
// version table reads as version 0.
Result<SchemaState> InspectSchema(CPgConnection& db)
{
    SchemaState state;
    Result<CPgResult> inspected = db.Execute(kInspectSchema);
    if (!inspected)
        return inspected.failure();
    state.schema = inspected->OptionalText(0, 0);
    state.versioned = inspected->Text(0, 1) == "t";
    state.otherTables = inspected->Integer(0, 2);
    if (state.versioned) {
        Result<CPgResult> version = db.Execute("SELECT max(version) FROM pellam_schema");
        if (!version)
            return version.failure();
        state.version = version->IsNull(0, 0) ? 0 : version->Integer(0, 0);
    }
    return state;
}

// Why a database in `state` cannot be taken as this program's register.
std::optional<Failure> Refusal(const SchemaState& state)
{
    // Refusals come in order: no schema at all, a schema newer than this program knows (version 7
    // against a known 5 is refused), then foreign tables without a version table. A versioned
    // schema at or below the known version passes even with other tables beside it, and an empty
    // unversioned schema is a new register.
    const int known = RegisterSchemaVersion();
    if (!state.schema)
        return Fail("the database has no schema to keep the register in (its search_path "
                    "names none that exists)");
    if (state.versioned && state.version > known)
        return Fail("it was written by a newer version of Pellam (register schema "
            + std::to_string(state.version) + "; this version knows up to " + std::to_string(known)
            + "); it is left as it is");
    if (!state.versioned && state.otherTables > 0)
        return Fail("it is not a register: the schema " + Quote(*state.schema)
            + " of the database holds another program's tables; give the register a database "
              "of its own");
    return std::nullopt;
}

} // namespace

// The first inspection, without any lock, lets an up-to-date register return at once without
// taking a transaction.
Result<void> CPostgresRegister::Migrate()
{
    const int known = RegisterSchemaVersion();
    Result<SchemaState> state = InspectSchema(m_db);
    if (!state)
        return state.failure();
    if (std::optional<Failure> refused = Refusal(*state))
        return *refused;
    if (state->version == known)
        return {};

    // One transaction for all the steps, taken by one program at a time:
    // the others wait for the lock, then find the schema up to date.
    CPgTransaction transaction;
    // Everything below runs in one transaction: PostgreSQL's schema changes are transactional, so
    // a failing step rolls back every earlier step and the version table with them.
    if (auto begun = transaction.Begin(m_db); !begun)
        return begun.failure();
    if (auto locked = m_db.Execute("SELECT pg_advisory_xact_lock($1::bigint)",
            CPgParams().Integer(kRegisterApplicationId));
        !locked)
        return locked.failure();
    // Inspected again under the lock, since another program may have migrated while this one
    // waited; an early return leaves the transaction to roll back, with nothing changed.
    state = InspectSchema(m_db);
    if (!state)
        return state.failure();
    if (std::optional<Failure> refused = Refusal(*state))
        return *refused;
    if (state->version == known)
        return {};
    // A new register starts its version table at 0, so every migration step is applied.
    if (!state->versioned) {
        if (auto made = m_db.ExecuteScript("CREATE TABLE pellam_schema (version INTEGER NOT NULL);"
                                           "INSERT INTO pellam_schema (version) VALUES (0)");
            !made)
            return Fail("its schema cannot be made (" + made.reason() + ")");
    }
    // Steps at or below the current version are skipped; the rest run in the order the list gives
    // them.
    for (const Migration& step : RegisterMigrations()) {
        if (step.version <= state->version)
            continue;
        if (auto applied = m_db.ExecuteScript(step.Sql(SqlDialect::kPostgresql)); !applied)
            return Fail("its schema cannot be brought to version " + std::to_string(step.version)
                + " (" + applied.reason() + ")");
    }
    // The stamp sets every row of the version table to the known version.
    if (auto stamped
        = m_db.Execute("UPDATE pellam_schema SET version = $1", CPgParams().Integer(known));
        !stamped)
        return stamped.failure();
    return transaction.Commit();
}

// Inside a transaction no reconnect is tried, since a new session would drop the transaction's
// work; a lost connection then shows up in the next statement's failure. Any failure to reconnect
// is reported as bad input whatever the use.
Result<void> CPostgresRegister::EnsureConnected(bool forWriting)
{
    if (m_db.IsConnected() || m_inTransaction)
        return {};
    Result<void> reconnected = m_db.Reconnect();
    if (reconnected)
        reconnected = StartSession();
    if (reconnected)
        return {};
    Failure failure = reconnected.failure();
    failure.reason = "the PostgreSQL server cannot be reached: " + failure.reason;
    failure = forWriting ? WriteFailure(std::move(failure)) : ReadFailure(std::move(failure));
    failure.kind = FailureKind::kBadInput;
    return failure;
}

// Reads every row into memory at once; the statements run here either pick one record or carry a
// LIMIT.
Result<std::vector<IssuedRecord>> CPostgresRegister::Records(
    const char* statement, const CPgParams& params)
{
    if (auto connected = EnsureConnected(false); !connected)
        return connected.failure();
    Result<CPgResult> rows = m_db.ExecutePrepared(statement, params);
    if (!rows)
        return ReadFailure(rows.failure());
    std::vector<IssuedRecord> records;
    records.reserve(std::size_t(rows->Rows()));
    for (int row = 0; row < rows->Rows(); ++row)
        records.push_back(ReadRecord(*rows, row));
    return records;
}

// All filter values are bound as text parameters.
Result<void> CPostgresRegister::Query(
    const IssuedQuery& query, const std::function<void(const IssuedRecord&)>& each)
{
    if (auto connected = EnsureConnected(false); !connected)
        return connected.failure();
    const ListingFilter filter = ListingFilterOf(query, "$");
    const SqlText sql = SqlText(PELLAM_RECORD_QUERY) + filter.clauses;
    CPgParams params;
    for (const std::string& value : filter.values)
        params.Text(value);

    // The rows come through a cursor, a thousand at a time: a listing of a
    // million records holds a thousand in memory, and `each` may call the
    // register (the connection is free between fetches).
    CPgTransaction transaction;
    // A cursor needs a transaction; inside a recording's transaction the listing uses it, and only
    // a transaction begun here is committed here.
    const bool own = !m_inTransaction;
    if (own) {
        if (auto begun = transaction.Begin(m_db); !begun)
            return ReadFailure(begun.failure());
        m_inTransaction = true;
    }
    // Clears the flag on every return path, but only when this listing set it.
    struct Ending {
        CPostgresRegister& reg;
        bool own;
        ~Ending()
        {
            if (own)
                reg.m_inTransaction = false;
        }
    } ending { *this, own };
    // A name of the program's own making, with a number.
    SqlText cursor("pellam_listing_");
    // The counter gives each listing its own cursor name, so a listing started from within `each`
    // does not clash with the one running.
    cursor.AppendNumber(++m_cursors);
    const SqlText declare = SqlText("DECLARE ") + cursor + " NO SCROLL CURSOR FOR " + sql;
    if (auto declared = m_db.Execute(declare, params); !declared)
        return ReadFailure(declared.failure());
    SqlText fetch("FETCH ");
    fetch.AppendNumber(kFetchRows) += " FROM ";
    fetch += cursor;
    // A short batch ends the listing: 2500 rows come as 1000, 1000 and 500; exactly 2000 need a
    // third fetch that returns none.
    for (;;) {
        Result<CPgResult> rows = m_db.Execute(fetch);
        if (!rows)
            return ReadFailure(rows.failure());
        for (int row = 0; row < rows->Rows(); ++row)
            each(ReadRecord(*rows, row));
        if (rows->Rows() < kFetchRows)
            break;
    }
    // On the failure returns above, the transaction's rollback also closes the cursor.
    if (auto closed = m_db.Execute(SqlText("CLOSE ") + cursor); !closed)
        return ReadFailure(closed.failure());
    if (own) {
        if (auto committed = transaction.Commit(); !committed)
            return ReadFailure(committed.failure());
    }
    return {};
}

// Only the first row is kept; no row gives an empty result rather than a failure.
Result<std::optional<IssuedRecord>> CPostgresRegister::Find(std::int64_t id)
{
    Result<std::vector<IssuedRecord>> found = Records("find_by_id", CPgParams().Integer(id));
    if (!found)
        return found.failure();
    if (found->empty())
        return std::optional<IssuedRecord>();
    return std::optional<IssuedRecord>(std::move(found->front()));
}

// The statement takes the digest as $1 and the feature as $2.
Result<std::vector<IssuedRecord>> CPostgresRegister::FindEqual(const RecordFields& fields)
{
    Result<std::vector<IssuedRecord>> found = Records("find_equal",
        CPgParams().Integer(FieldsDigest(fields)).Text(FieldOf(fields, EntryField::kFeature)));
    if (!found)
        return found;
    // The digest found them; the fields decide.
    std::erase_if(*found, [&](const IssuedRecord& record) { return record.fields != fields; });
    // Different fields can share a digest, so the exact comparison above removes any such rows.
    return found;
}

Result<std::vector<IssuedRecord>> CPostgresRegister::FindSimilar(
    const RecordFields& fields, std::size_t limit)
{
    // Any key other than feature and host is looked up by expiry day; the limit is bound as $2.
    return GatherSimilar(fields, [&](SimilarKey key, const std::string& value) {
        const char* statement = key == SimilarKey::kFeature ? "similar_feature"
            : key == SimilarKey::kHost                      ? "similar_host"
                                                            : "similar_expiry";
        return Records(statement, CPgParams().Text(value).Integer(std::int64_t(limit)));
    });
}

// The checks come before connecting: a second recording, or one begun while a listing holds a
// transaction, is refused without touching the server.
Result<std::unique_ptr<IRecording>> CPostgresRegister::BeginRecording()
{
    if (m_recording)
        return WriteFailure(Fail("a recording is already under way in this program"));
    if (m_inTransaction)
        return WriteFailure(Fail("a listing of the register is under way in this program"));
    if (auto connected = EnsureConnected(true); !connected)
        return connected.failure();
    CPgTransaction transaction;
    if (auto begun = transaction.Begin(m_db); !begun)
        return WriteFailure(begun.failure());
    return std::unique_ptr<IRecording>(new CPostgresRecording(*this, std::move(transaction)));
}

// The change is made only when the write is still in state `from`, so of two processes settling
// the same write only one gets true; an unknown id also gives false.
Result<bool> CPostgresRegister::SetWriteState(
    std::int64_t writeId, RecordState from, RecordState to)
{
    if (auto connected = EnsureConnected(true); !connected)
        return connected.failure();
    const std::string toWord(StateWord(to)), fromWord(StateWord(from));
    Result<CPgResult> updated = m_db.ExecutePrepared(
        "set_state", CPgParams().Text(toWord).Integer(writeId).Text(fromWord));
    if (!updated)
        return WriteFailure(updated.failure());
    return updated->ChangedRows() > 0;
}

// Columns are taken in the order the statement selects them: id, file, host, writer.
Result<std::vector<PendingWrite>> CPostgresRegister::PendingWrites()
{
    if (auto connected = EnsureConnected(false); !connected)
        return connected.failure();
    Result<CPgResult> rows = m_db.ExecutePrepared("pending_writes", {});
    if (!rows)
        return ReadFailure(rows.failure());
    std::vector<PendingWrite> pending;
    for (int row = 0; row < rows->Rows(); ++row)
        pending.push_back({ rows->Integer(row, 0), std::string(rows->Text(row, 1)),
            std::string(rows->Text(row, 2)), std::string(rows->Text(row, 3)) });
    return pending;
}

// The lines come in record id order.
Result<std::vector<std::string>> CPostgresRegister::LinesOfWrite(std::int64_t writeId)
{
    if (auto connected = EnsureConnected(false); !connected)
        return connected.failure();
    Result<CPgResult> rows = m_db.ExecutePrepared("lines_of_write", CPgParams().Integer(writeId));
    if (!rows)
        return ReadFailure(rows.failure());
    std::vector<std::string> lines;
    for (int row = 0; row < rows->Rows(); ++row)
        lines.emplace_back(rows->Text(row, 0));
    return lines;
}
