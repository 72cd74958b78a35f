// The SQLite register: opening (and refusing) a register file, its
// migrations, recording in one transaction, and the queries behind
// `issued` and `verify`.
#include "register/SqliteRegister.h"

#include "io/Directories.h"
#include "io/FileDescriptor.h"
#include "register/BackEnd.h"
#include "register/ListingFilter.h"
#include "register/Migrations.h"
#include "text/Printable.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

namespace fs = std::filesystem;

// statfs's f_type of the network file systems on which SQLite's locks, and
// the shared memory of its WAL journal, cannot be trusted.
struct NetworkFileSystem {
    // The value that statfs reports in f_type for this file system.
    long type;
    // The name given in the message when a register is refused on it.
    const char* name;
};
// InspectRegisterFile checks every entry; a match on any one refuses the register.
constexpr std::array<NetworkFileSystem, 4> kNetworkFileSystems = { {
    { 0x6969, "NFS" },
    { 0x517b, "SMB" },
    { long(0xff534d42), "CIFS" },
    { long(0xfe534d42), "SMB2" },
} };

// On failure the reason is strerror of statfs's errno, for example for a path that does not exist;
// NearestExisting is what gives it a path that does.
Result<long> SystemFileSystemType(const std::string& path)
{
    struct statfs info { };
    if (::statfs(path.c_str(), &info) != 0)
        return Fail(std::strerror(errno));
    return long(info.f_type);
}

// The path itself when it exists, otherwise its nearest folder that does.
std::string NearestExisting(const std::string& path)
{
    // The path is made absolute and normalized first, so parent_path climbs real folders. For
    // "/home/u/new/reg.db" where only "/home/u" exists, the loop stops at "/home/u".
    fs::path at = fs::absolute(fs::path(path)).lexically_normal();
    std::error_code error;
    // An error from exists counts as the path not existing. The loop ends at the root at the
    // latest, since the root has no relative path.
    while (!fs::exists(at, error) && at.has_relative_path())
        at = at.parent_path();
    return at.string();
}

// sizeof counts the closing NUL, so the 16 bytes compared are the whole SQLite header string, NUL
// included.
constexpr char kSqliteMagic[] = "SQLite format 3";

// The columns every record query reads, in the order ReadRecord takes them.
// renewed_by lists the renewals whose files were written (or are being).
constexpr SqlLiteral kRecordQuery = R"sql(
SELECT r.id, r.feature, r.expiration, r.count, r.server_name, r.server_host_id, r.type,
    r.host_id, r.version, r.start_date, r.sharing, r.port, r.spx_address, r.vendor_name,
    r.daemon_path, r.vendor_info, r.lines, w.file, w.customer, w.issued_at, w.user_name,
    w.host_name, r.renews, w.state,
    (SELECT group_concat(n.id) FROM records n JOIN writes nw ON nw.id = n.write_id
        WHERE n.renews = r.id AND nw.state <> 'unwritten')
)sql";
// Record queries that filter on the record itself start from records and join each record's write.
constexpr SqlLiteral kFromRecords = "FROM records r JOIN writes w ON w.id = r.write_id";
// When only the write is filtered (customer, day), its writes come first:
// SQLite would otherwise read every record in id order to save a sort.
constexpr SqlLiteral kFromWrites = "FROM writes w CROSS JOIN records r ON r.write_id = w.id";

// Column 0 is r.id; the record's fields follow from column 1 in RecordFields order and end before
// lines at column 16.
constexpr int kFirstFieldColumn = 1;

// Parses group_concat's comma-separated ids. An item that is not a number is skipped, and an empty
// text (a NULL column reads as one) gives no ids.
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
    // group_concat promises no order, so the ids are sorted: "12,7" gives {7, 12}.
    std::sort(ids.begin(), ids.end());
    return ids;
}

IssuedRecord ReadRecord(const CSqliteStatement& row)
{
    IssuedRecord record;
    // The column numbers here follow kRecordQuery's SELECT list; a column added there has to be
    // read here at its new number.
    record.id = row.Integer(0);
    for (std::size_t i = 0; i < kEntryFieldCount; ++i)
        record.fields[i] = row.OptionalText(kFirstFieldColumn + int(i));
    record.lines = row.Text(16);
    record.file = row.Text(17);
    record.customer = row.Text(18);
    record.issuedAt = row.Text(19);
    record.user = row.Text(20);
    record.host = row.Text(21);
    // A NULL renews column leaves `renews` unset, meaning the record renews nothing.
    if (!row.IsNull(22))
        record.renews = row.Integer(22);
    // A state word this code does not know reads as issued.
    record.state = StateOfWord(row.Text(23)).value_or(RecordState::kIssued);
    record.renewedBy = ReadIdList(row.Text(24));
    return record;
}

// Binds the record's fields from parameter `first` on, without copies.
void BindFields(CSqliteStatement& statement, int first, const RecordFields& fields)
{
    // Absent fields bind as NULL. The texts are not copied, so `fields` must outlive the
    // statement's run and the Reset after it.
    for (std::size_t i = 0; i < kEntryFieldCount; ++i)
        statement.BindStatic(first + int(i), fields[i]);
}

// What the register's file is before SQLite opens it.
struct RegisterFile {
    bool exists = false;
    bool writable = false;
};

// Looks at the file at `path` before SQLite opens it: a failure's reason
// says why it is refused, and nothing was changed.
Result<RegisterFile> InspectRegisterFile(
    const std::string& path, bool forWriting, const RegisterOpenOptions& options)
{
    // statfs needs a path that exists, so a register not made yet is judged by the folder it would
    // be made in.
    const std::string place = NearestExisting(path);
    // A lookup given in the options is used in place of statfs.
    const Result<long> type
        = options.fileSystemType ? options.fileSystemType(place) : SystemFileSystemType(place);
    if (!type)
        return Fail("its file system cannot be looked up (" + type.reason() + ")");
    for (const NetworkFileSystem& network : kNetworkFileSystems) {
        if (*type == network.type)
            return Fail(std::string("it is on a network file system (") + network.name
                + "), where SQLite cannot lock it safely; keep the register on a local disk "
                  "(PELLAM_REGISTER names another file), or share one register as a team on "
                  "a PostgreSQL server");
    }

    struct stat info { };
    // A missing file is no failure here: `exists` stays false, and the caller creates the file or
    // reads it as an empty register.
    const bool exists = ::stat(path.c_str(), &info) == 0;
    // Any other reason for stat to fail, such as a folder without search permission, refuses the
    // register.
    if (!exists && errno != ENOENT)
        return Fail(std::strerror(errno));
    if (exists && S_ISDIR(info.st_mode))
        return Fail("it is a directory");
    if (exists && !S_ISREG(info.st_mode))
        return Fail("it is not a regular file");

    // An empty file is let through unread: it is what CreateRegisterFile leaves, and SQLite takes
    // it for a new database.
    if (exists && info.st_size > 0) {
        // Anything but an SQLite database is refused before SQLite opens it.
        char header[sizeof kSqliteMagic] = {};
        CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!file.IsOpen())
            return Fail(std::strerror(errno));
        const ssize_t read = ::read(file.Get(), header, sizeof header);
        // A short read, as from a file under 16 bytes, is refused like a wrong header.
        if (read != ssize_t(sizeof header) || std::memcmp(header, kSqliteMagic, sizeof header) != 0)
            return Fail("it is not a register: the file is not an SQLite database");
    }

    // Writable needs both the owner's write bit and access's answer for this process. A missing
    // file counts as not writable, and OpenRegisterDatabase decides what to do with it.
    const bool modeWritable
        = exists && (info.st_mode & S_IWUSR) && ::access(path.c_str(), W_OK) == 0;
    // A register that is only read may be read-only; one opened for writing may not.
    if (forWriting && exists && !modeWritable)
        return Fail("it is read-only");
    return RegisterFile { exists, modeWritable };
}

// Makes the missing register's folder and file, the file the user's alone
// from the start: it names customers.
Result<void> CreateRegisterFile(const std::string& path)
{
    // A bare file name has no folder, and none is made.
    const std::string folder = fs::path(path).parent_path().string();
    std::string failedLevel;
    if (!folder.empty()) {
        // Missing folders are made for the user alone (0700); `failedLevel` names the one that
        // could not be made.
        if (auto made = MakeDirectories(folder, 0700, &failedLevel); !made)
            return Fail(
                "its folder " + Quote(failedLevel) + " cannot be made (" + made.reason() + ")");
    }
    CFileDescriptor created(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!created.IsOpen() && errno != EEXIST)
        return Fail("it cannot be created (" + std::string(std::strerror(errno)) + ")");
    return {};
}

// Opens `db` on the register's file, creating it for writing; a register
// that is read and does not exist yet is an empty one in memory. `file`
// then says what was opened.
Result<void> OpenRegisterDatabase(CSqliteDatabase& db, const std::string& path, bool forWriting,
    std::chrono::milliseconds busyTimeout, RegisterFile& file)
{
    if (!file.exists && !forWriting) {
        // Nothing recorded yet: an empty register in memory, and no file.
        if (auto opened
            = db.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyTimeout);
            !opened)
            return opened.failure();
        // Being writable lets the empty register in memory take its schema from the migrations;
        // with `exists` still false, Open sets up no WAL for it.
        file.writable = true;
        return {};
    }
    if (!file.exists) {
        if (auto created = CreateRegisterFile(path); !created)
            return created.failure();
        // A file this program has just made is writable.
        file.writable = true;
        file.exists = true;
    }
    // Without SQLITE_OPEN_CREATE SQLite makes no file itself; only CreateRegisterFile does.
    // SQLITE_OPEN_NOMUTEX leaves the connection without SQLite's own mutex, so two threads must
    // not use it at once.
    const int flags
        = (file.writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    return db.Open(path, flags, busyTimeout);
}

struct SchemaFacts {
    std::int64_t application = 0;
    std::int64_t version = 0;
    // How many entries sqlite_schema lists (tables, indexes, views, triggers); 0 on a fresh file.
    std::int64_t objects = 0;
};

// What the file is, read before anything is written to it, in one
// statement: one snapshot, even while another program creates the register
// at the same moment.
Result<SchemaFacts> InspectSchema(CSqliteDatabase& db)
{
    CSqliteStatement inspect;
    if (auto prepared = inspect.Prepare(db,
            "SELECT (SELECT application_id FROM pragma_application_id), "
            "(SELECT user_version FROM pragma_user_version), "
            "(SELECT count(*) FROM sqlite_schema)");
        !prepared)
        return prepared.failure();
    const Result<bool> row = inspect.Step();
    if (!row)
        return row.failure();
    if (!*row)
        return Fail("SQLite gave no answer to a question about the file");
    // The columns in the order of the SELECT: application id, version, object count.
    return SchemaFacts { inspect.Integer(0), inspect.Integer(1), inspect.Integer(2) };
}

// Used by Open for a file it finds newer, and by MigrateSchema when another program upgraded the
// file first.
std::string NewerSchemaReason(std::int64_t version, int known)
{
    return "it was written by a newer version of Pellam (register schema " + std::to_string(version)
        + "; this version knows up to " + std::to_string(known) + "); it is left as it is";
}

// WAL lets readers go on while one program writes; NORMAL syncs at
// checkpoints, which keeps every committed transaction through a crash of
// the program (a power cut may lose the last ones).
Result<void> UseWriteAheadLog(CSqliteDatabase& db)
{
    CSqliteStatement mode;
    if (auto prepared = mode.Prepare(db, "PRAGMA journal_mode = WAL"); !prepared)
        return prepared.failure();
    const Result<bool> row = mode.Step();
    if (!row)
        return row.failure();
    // Either no row or a word other than "wal" means the file is not in WAL mode.
    const bool wal = *row && mode.Text(0) == "wal";
    mode = CSqliteStatement();
    if (!wal)
        return Fail("its journal cannot be switched to WAL");
    return db.Execute("PRAGMA synchronous = NORMAL");
}

// Brings the schema up to version `known`. One transaction for all the
// steps: a second program that opens a new register at the same moment
// waits, then finds it up to date.
Result<void> MigrateSchema(CSqliteDatabase& db, int known)
{
    CSqliteTransaction transaction;
    if (auto begun = transaction.Begin(db); !begun)
        return begun.failure();
    // Another program may have done it meanwhile.
    const Result<std::int64_t> current = db.PragmaInteger("PRAGMA user_version");
    if (!current)
        return current.failure();
    if (*current > known)
        return Fail(NewerSchemaReason(*current, known));
    // Only steps newer than the file's version run, in the order RegisterMigrations gives them: a
    // file at version 2 with `known` 4 runs steps 3 and 4.
    for (const Migration& step : RegisterMigrations()) {
        if (step.version <= *current)
            continue;
        if (auto applied = db.Execute(step.Sql(SqlDialect::kSqlite)); !applied)
            return Fail("its schema cannot be brought to version " + std::to_string(step.version)
                + " (" + applied.reason() + ")");
    }
    // A file already up to date is not stamped, so nothing is written to it.
    if (*current < known) {
        // Both stamps go in one text of two statements, which ExecuteText runs in turn; the
        // numbers are the program's own and are appended as digits.
        SqlText stamp("PRAGMA application_id = ");
        stamp.AppendNumber(kRegisterApplicationId) += "; PRAGMA user_version = ";
        stamp.AppendNumber(known);
        if (auto stamped = db.Execute(stamp); !stamped)
            return stamped.failure();
    }
    // Every early return above leaves through the transaction's destructor, which rolls the steps
    // back, so a failed migration leaves the file at its old version.
    return transaction.Commit();
}

} // namespace

// One write transaction of the register: its statements, in the one
// transaction that holds the file's write lock throughout.
class CSqliteRecording final : public CRecording {
public:
    // The register's flag marks a recording under way until this object is destroyed, and
    // BeginRecording refuses another one meanwhile.
    CSqliteRecording(CSqliteRegister& owner, CSqliteTransaction transaction)
        : CRecording(owner)
        , m_register(owner)
        , m_transaction(std::move(transaction))
    {
        m_register.m_recording = true;
    }
    ~CSqliteRecording() override
    {
        // After a commit this does nothing; otherwise everything the recording did is undone.
        m_transaction.Rollback();
        m_register.m_recording = false;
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
    // After this, the destructor's Rollback does nothing.
    Result<void> CommitTransaction() override { return m_transaction.Commit(); }
    // Failures come back worded and filed as the register's write failures.
    Failure WriteFailure(Failure failure) const override
    {
        return m_register.WriteFailure(std::move(failure));
    }

    // The recording runs the register's prepared statements on its connection, so the register
    // must outlive it.
    CSqliteRegister& m_register;
    CSqliteTransaction m_transaction;
};

// Inserts the header's row and returns its id, which the records of this write then refer to.
Result<std::int64_t> CSqliteRecording::InsertWrite(const WriteHeader& header)
{
    CSqliteStatement& insert = m_register.m_insertWrite;
    // Reset first, because the shared statement may still hold the bindings of its last use.
    insert.Reset();
    insert.Bind(1, header.file);
    insert.Bind(2, header.customer);
    insert.Bind(3, header.issuedAt);
    insert.Bind(4, header.user);
    insert.Bind(5, header.host);
    insert.Bind(6, header.writer);
    insert.Bind(7, StateWord(header.state));
    if (auto ran = insert.Run(); !ran)
        return ran.failure();
    // The id of the row just inserted, read before anything else inserts on the connection.
    return m_register.m_db.LastInsertId();
}

// True when any other write (an id other than `writeId`) names the same file. For the file "-"
// only writes of the same customer count, so one customer's "-" does not match another's.
Result<bool> CSqliteRecording::FileWrittenBefore(
    const std::string& file, const std::string& customer, std::int64_t writeId)
{
    CSqliteStatement& before = m_register.m_fileWrittenBefore;
    before.Reset();
    before.Bind(1, file);
    before.Bind(2, writeId);
    before.Bind(3, customer);
    const Result<bool> found = before.Step();
    // The statement is reset at once, ending its read before the recording goes on.
    before.Reset();
    return found;
}

// Looks for a record already written with the same feature, field digest, lines and file, and for
// the file "-" the same customer; at most one is found.
Result<std::optional<CRecording::SameRecord>> CSqliteRecording::FindSame(std::int64_t digest,
    const std::string& file, const std::string& customer, const NewRecord& record)
{
    CSqliteStatement& same = m_register.m_findSame;
    same.Reset();
    same.Bind(1, digest);
    same.BindStatic(2, file);
    same.BindStatic(3, record.lines);
    same.BindStatic(4, FieldOf(record.fields, EntryField::kFeature));
    same.BindStatic(5, customer);
    const Result<bool> found = same.Step();
    std::optional<SameRecord> held;
    // The columns are read before the Reset below, which ends the row and its texts: record id,
    // write id, and whether that write's state is issued.
    if (found && *found)
        held = SameRecord { same.Integer(0), same.Integer(1),
            same.Text(2) == StateWord(RecordState::kIssued) };
    same.Reset(); // lets go of the texts bound without a copy
    // A failed Step is returned only after the Reset, so the texts bound without a copy are let go
    // on this path too.
    if (!found)
        return found.failure();
    return held;
}

Result<void> CSqliteRecording::MoveRecord(std::int64_t recordId, std::int64_t writeId)
{
    CSqliteStatement& move = m_register.m_moveRecord;
    move.Reset();
    // ?1 is the new write and ?2 the record, as the UPDATE numbers them.
    move.Bind(1, writeId);
    move.Bind(2, recordId);
    return move.Run();
}

// True when a record with this id exists; under that transaction nothing more needs locking.
Result<bool> CSqliteRecording::LockRecord(std::int64_t id)
{
    // The recording's transaction holds the whole file already.
    CSqliteStatement& exists = m_register.m_recordExists;
    exists.Reset();
    exists.Bind(1, id);
    const Result<bool> found = exists.Step();
    exists.Reset();
    return found;
}

// The ids of the records that renew `id` and whose write is not unwritten, ascending as the query
// sorts them.
Result<std::vector<std::int64_t>> CSqliteRecording::RenewalsOf(std::int64_t id)
{
    CSqliteStatement& renewals = m_register.m_renewalsOf;
    renewals.Reset();
    renewals.Bind(1, id);
    std::vector<std::int64_t> ids;
    for (;;) {
        const Result<bool> row = renewals.Step();
        if (!row) {
            // Reset on failure too, so the shared statement is ready for the next call.
            renewals.Reset();
            return row.failure();
        }
        if (!*row)
            break;
        ids.push_back(renewals.Integer(0));
    }
    renewals.Reset();
    return ids;
}

Result<std::int64_t> CSqliteRecording::InsertRecord(std::int64_t writeId, std::int64_t digest,
    const NewRecord& record, const std::optional<std::string>& expiresOn,
    const std::optional<std::string>& hostKey)
{
    CSqliteStatement& insert = m_register.m_insertRecord;
    insert.Reset();
    insert.Bind(1, writeId);
    // A new record that renews nothing gets NULL in renews.
    if (record.renews)
        insert.Bind(2, *record.renews);
    else
        insert.BindNull(2);
    // The fields take ?3 to ?17, in the insert's column order from feature to vendor_info.
    BindFields(insert, 3, record.fields);
    // An absent expiry or host key binds as NULL; these texts too are borrowed until the Reset
    // below.
    insert.BindStatic(18, expiresOn);
    insert.BindStatic(19, hostKey);
    insert.BindStatic(20, record.lines);
    insert.Bind(21, digest);
    const Result<void> ran = insert.Run();
    insert.Reset(); // lets go of the texts bound without a copy
    if (!ran)
        return ran.failure();
    // Read right after the insert, before anything else inserts on the connection.
    return m_register.m_db.LastInsertId();
}

// The write's row is deleted only when no record refers to it, for example after all its records
// were moved to another write; otherwise the DELETE changes nothing and still succeeds.
Result<void> CSqliteRecording::DropWriteIfEmpty(std::int64_t writeId)
{
    CSqliteStatement& drop = m_register.m_dropEmptyWrite;
    drop.Reset();
    drop.Bind(1, writeId);
    return drop.Run();
}

// Only Open makes a register, after its file and schema are checked; its statements are then
// prepared by PrepareStatements.
CSqliteRegister::CSqliteRegister(std::string name, CSqliteDatabase db, bool writable)
    : m_name(std::move(name))
    , m_db(std::move(db))
    , m_writable(writable)
{
}

// Assigning an empty statement finalizes it at once, while `m_db` is still open.
CSqliteRegister::~CSqliteRegister()
{
    // The statements go before the connection they belong to.
    for (CSqliteStatement* statement : { &m_insertWrite, &m_fileWrittenBefore, &m_findSame,
             &m_moveRecord, &m_dropEmptyWrite, &m_insertRecord, &m_renewalsOf, &m_recordExists,
             &m_findById, &m_findEqual, &m_similarFeature, &m_similarHost, &m_similarExpiry })
        *statement = CSqliteStatement();
}

// Read failures count as bad input (kBadInput) and name the register's file.
Failure CSqliteRegister::ReadFailure(Failure failure) const
{
    failure.file = m_name;
    failure.reason = "the register cannot be read: " + failure.reason;
    failure.kind = FailureKind::kBadInput;
    return failure;
}

// Write failures count as kFailed, with the same file and a prefix of their own.
Failure CSqliteRegister::WriteFailure(Failure failure) const
{
    failure.file = m_name;
    failure.reason = "the register cannot be written: " + failure.reason;
    failure.kind = FailureKind::kFailed;
    return failure;
}

// Each step below can refuse the file before the next one changes it: inspection, opening, foreign
// keys, the schema's facts, WAL, migration, then the statements.
Result<std::unique_ptr<CSqliteRegister>> CSqliteRegister::Open(
    const std::string& path, RegisterAccess access, const RegisterOpenOptions& options)
{
    const bool forWriting = access == RegisterAccess::kWrite;
    // Refusals are worded like ReadFailure and WriteFailure, by the access asked for, but name
    // `path`, since no register exists yet.
    auto refuse = [&](std::string reason) -> Failure {
        Failure failure = forWriting ? Fail("") : FailInput("");
        failure.file = path;
        failure.reason
            = (forWriting ? "the register cannot be written: " : "the register cannot be read: ")
            + std::move(reason);
        return failure;
    };

    Result<RegisterFile> file = InspectRegisterFile(path, forWriting, options);
    if (!file)
        return refuse(file.reason());
    CSqliteDatabase db;
    if (auto opened = OpenRegisterDatabase(db, path, forWriting, options.busyTimeout, *file);
        !opened)
        return refuse(opened.reason());
    // SQLite keeps foreign keys off unless each connection turns them on.
    if (auto keys = db.Execute("PRAGMA foreign_keys = ON"); !keys)
        return refuse(keys.reason());

    const Result<SchemaFacts> schema = InspectSchema(db);
    if (!schema)
        return refuse(schema.reason());
    const int known = RegisterSchemaVersion();
    // A file stamped by another program is refused, and so is an unstamped one that already holds
    // objects. An unstamped empty file, either new or the register in memory, passes and is
    // stamped by MigrateSchema.
    if ((schema->application != 0 && schema->application != kRegisterApplicationId)
        || (schema->application == 0 && schema->objects > 0))
        return refuse("it is not a register: the file is another program's SQLite database");
    // A newer schema is refused before anything is written to the file, WAL mode included.
    if (schema->version > known)
        return refuse(NewerSchemaReason(schema->version, known));

    // Only a file on disk that may be written is switched to WAL. A read-only file is left as it
    // is, and the register in memory is no file.
    if (file->writable && file->exists) {
        if (auto wal = UseWriteAheadLog(db); !wal)
            return refuse(wal.reason());
    }
    // A file at the current version skips migration, and an older one must be writable. The
    // register in memory counts as writable, so it gets the whole schema here.
    if (schema->version < known) {
        if (!file->writable)
            return refuse("it was written by an older version of Pellam and is read-only, so "
                          "it cannot be brought up to date");
        if (auto migrated = MigrateSchema(db, known); !migrated)
            return refuse(migrated.reason());
    }

    std::unique_ptr<CSqliteRegister> opened(
        new CSqliteRegister(path, std::move(db), file->writable));
    // A statement that does not compile against the migrated schema refuses the register now
    // rather than at its first use.
    if (auto prepared = opened->PrepareStatements(); !prepared)
        return refuse(prepared.reason());
    return opened;
}

// Every statement the register runs, prepared once; a table that reads
// best whole, each statement beside the member that holds it.
Result<void> CSqliteRegister::PrepareStatements()
{
    // A member and the SQL it is prepared from.
    struct Prepared {
        CSqliteStatement* statement;
        SqlLiteral sql;
    };
    // The parameters are numbered (?1, ?2, ...) so one value can be used twice, as ?1 is in the
    // delete of an empty write; the numbers match the Bind calls of the recording's methods, not
    // the order they appear in the SQL.
    const Prepared statements[] = {
        { &m_insertWrite,
            "INSERT INTO writes (file, customer, issued_at, user_name, host_name, writer, state) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)" },
        { &m_findSame,
            "SELECT r.id, w.id, w.state FROM records r JOIN writes w ON w.id = r.write_id "
            "WHERE r.feature = ?4 AND r.fields_digest = ?1 AND w.file = ?2 AND r.lines = ?3 "
            "AND (w.file <> '-' OR w.customer = ?5) "
            "LIMIT 1" },
        { &m_moveRecord, "UPDATE records SET write_id = ?1 WHERE id = ?2" },
        { &m_fileWrittenBefore,
            "SELECT 1 FROM writes WHERE file = ?1 AND id <> ?2 "
            "AND (file <> '-' OR customer = ?3) LIMIT 1" },
        { &m_dropEmptyWrite,
            "DELETE FROM writes WHERE id = ?1 "
            "AND NOT EXISTS (SELECT 1 FROM records WHERE write_id = ?1)" },
        { &m_insertRecord,
            "INSERT INTO records (write_id, renews, feature, expiration, count, server_name, "
            "server_host_id, type, host_id, version, start_date, sharing, port, spx_address, "
            "vendor_name, daemon_path, vendor_info, expires_on, host_key, lines, fields_digest) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
            "?18, ?19, ?20, ?21)" },
        { &m_renewalsOf,
            "SELECT n.id FROM records n JOIN writes nw ON nw.id = n.write_id "
            "WHERE n.renews = ?1 AND nw.state <> 'unwritten' ORDER BY n.id" },
        { &m_recordExists, "SELECT 1 FROM records WHERE id = ?1" },
    };
    // The queries that read whole records: the record query's columns and
    // tables, then what picks the records.
    const Prepared recordStatements[] = {
        { &m_findById, " WHERE r.id = ?1" },
        { &m_findEqual, " WHERE r.feature = ?2 AND r.fields_digest = ?1 ORDER BY r.id DESC" },
        // The newest ids are picked from the index alone; only their records
        // are read in full.
        { &m_similarFeature,
            " WHERE r.id IN (SELECT id FROM records WHERE feature = ?1 "
            "ORDER BY id DESC LIMIT ?2) ORDER BY r.id DESC" },
        { &m_similarHost,
            " WHERE r.id IN (SELECT id FROM records WHERE host_key = ?1 "
            "ORDER BY id DESC LIMIT ?2) ORDER BY r.id DESC" },
        { &m_similarExpiry,
            " WHERE r.id IN (SELECT id FROM records WHERE expires_on = ?1 "
            "ORDER BY id DESC LIMIT ?2) ORDER BY r.id DESC" },
    };
    for (const Prepared& each : statements) {
        if (auto prepared = each.statement->Prepare(m_db, each.sql); !prepared)
            return prepared.failure();
    }
    // The record query's columns and FROM are joined once; recordQuery + each.sql makes a new text
    // for each statement and leaves recordQuery unchanged.
    const SqlText recordQuery = SqlText(kRecordQuery) + kFromRecords;
    for (const Prepared& each : recordStatements) {
        if (auto prepared = each.statement->Prepare(m_db, recordQuery + each.sql); !prepared)
            return prepared.failure();
    }
    return {};
}

// Steps a prepared record query to its end and keeps every row as a record. The statement is reset
// on both paths, which also clears its bindings for the next caller.
Result<std::vector<IssuedRecord>> CSqliteRegister::Records(CSqliteStatement& statement)
{
    std::vector<IssuedRecord> records;
    for (;;) {
        const Result<bool> row = statement.Step();
        if (!row) {
            statement.Reset();
            // A failed step means the register cannot be read, so it is worded as a read failure.
            return ReadFailure(row.failure());
        }
        if (!*row)
            break;
        records.push_back(ReadRecord(statement));
    }
    statement.Reset();
    return records;
}

Result<void> CSqliteRegister::Query(
    const IssuedQuery& query, const std::function<void(const IssuedRecord&)>& each)
{
    const bool window = query.window != IssuedQuery::Window::kAll;
    // Starting from writes pays only when the write alone is filtered: a customer or a day, with
    // no feature, host or window. A query by customer alone reads that customer's writes first;
    // add a feature and it starts from records.
    const bool byWrite
        = (query.customer || query.since) && !query.feature && !query.hostId && !window;
    SqlText sql(kRecordQuery);
    sql += byWrite ? kFromWrites : kFromRecords;
    // The filter's clauses use "?" placeholders, which SQLite numbers from 1 in the order they
    // appear, the order of `filter.values`.
    const ListingFilter filter = ListingFilterOf(query, "?");
    sql += filter.clauses;

    // A statement of its own, since the text depends on the query; it is finalized when this
    // method returns.
    CSqliteStatement statement;
    if (auto prepared = statement.Prepare(m_db, sql); !prepared)
        return ReadFailure(prepared.failure());
    for (std::size_t i = 0; i < filter.values.size(); ++i)
        statement.Bind(int(i) + 1, std::string_view(filter.values[i]));
    for (;;) {
        const Result<bool> row = statement.Step();
        if (!row)
            return ReadFailure(row.failure());
        if (!*row)
            return {};
        // Each record goes to `each` as its row is read, so the listing is never held whole; a
        // failure midway comes after `each` has seen the rows before it.
        each(ReadRecord(statement));
    }
}

Result<std::optional<IssuedRecord>> CSqliteRegister::Find(std::int64_t id)
{
    m_findById.Reset();
    m_findById.Bind(1, id);
    // Records resets m_findById afterwards; an id matches one row at most.
    Result<std::vector<IssuedRecord>> found = Records(m_findById);
    if (!found)
        return found.failure();
    if (found->empty())
        return std::optional<IssuedRecord>();
    return std::optional<IssuedRecord>(std::move(found->front()));
}

Result<std::vector<IssuedRecord>> CSqliteRegister::FindEqual(const RecordFields& fields)
{
    m_findEqual.Reset();
    // The digest is ?1 and the feature ?2, as the statement's WHERE numbers them.
    m_findEqual.Bind(1, FieldsDigest(fields));
    m_findEqual.Bind(2, FieldOf(fields, EntryField::kFeature));
    Result<std::vector<IssuedRecord>> found = Records(m_findEqual);
    if (!found)
        return found;
    // The digest found them; the fields decide.
    std::erase_if(*found, [&](const IssuedRecord& record) { return record.fields != fields; });
    return found;
}

Result<std::vector<IssuedRecord>> CSqliteRegister::FindSimilar(
    const RecordFields& fields, std::size_t limit)
{
    // GatherSimilar calls this for each key it needs. Each key has its own prepared statement, and
    // `limit` caps how many of its newest ids are read in full.
    return GatherSimilar(fields, [&](SimilarKey key, const std::string& value) {
        CSqliteStatement& statement = key == SimilarKey::kFeature ? m_similarFeature
            : key == SimilarKey::kHost                            ? m_similarHost
                                                                  : m_similarExpiry;
        statement.Reset();
        statement.Bind(1, std::string_view(value));
        statement.Bind(2, std::int64_t(limit));
        return Records(statement);
    });
}

Result<std::unique_ptr<IRecording>> CSqliteRegister::BeginRecording()
{
    // Tested before the read-only check and before any lock is taken.
    if (m_recording)
        return WriteFailure(Fail("a recording is already under way in this program"));
    if (!m_writable)
        return WriteFailure(Fail("it is read-only"));
    CSqliteTransaction transaction;
    // BEGIN IMMEDIATE waits for other writers up to the busy timeout; the transaction is then
    // handed to the recording.
    if (auto begun = transaction.Begin(m_db); !begun)
        return WriteFailure(begun.failure());
    return std::unique_ptr<IRecording>(new CSqliteRecording(*this, std::move(transaction)));
}

// Changes a write's state only while it is still `from`, in a transaction of its own. True when a
// row changed, false when the write is missing or already in another state.
Result<bool> CSqliteRegister::SetWriteState(std::int64_t writeId, RecordState from, RecordState to)
{
    if (!m_writable)
        return WriteFailure(Fail("it is read-only"));
    CSqliteTransaction transaction;
    if (auto begun = transaction.Begin(m_db); !begun)
        return WriteFailure(begun.failure());
    CSqliteStatement update;
    if (auto prepared
        = update.Prepare(m_db, "UPDATE writes SET state = ?1 WHERE id = ?2 AND state = ?3");
        !prepared)
        return WriteFailure(prepared.failure());
    update.Bind(1, StateWord(to));
    update.Bind(2, writeId);
    update.Bind(3, StateWord(from));
    if (auto ran = update.Run(); !ran)
        return WriteFailure(ran.failure());
    // sqlite3_changes counts the rows changed by the connection's last UPDATE, so it is read right
    // after Run, before the COMMIT.
    const bool changed = sqlite3_changes(m_db.Handle()) > 0;
    update = CSqliteStatement();
    if (auto committed = transaction.Commit(); !committed)
        return WriteFailure(committed.failure());
    return changed;
}

// The writes still marked pending, oldest id first, with the file, host and writer of each.
Result<std::vector<PendingWrite>> CSqliteRegister::PendingWrites()
{
    CSqliteStatement statement;
    if (auto prepared = statement.Prepare(m_db,
            "SELECT id, file, host_name, writer FROM writes WHERE state = 'pending' ORDER BY id");
        !prepared)
        return ReadFailure(prepared.failure());
    std::vector<PendingWrite> pending;
    for (;;) {
        const Result<bool> row = statement.Step();
        if (!row)
            return ReadFailure(row.failure());
        if (!*row)
            return pending;
        // The texts are copied, since the views Text gives end at the next Step.
        pending.push_back({ statement.Integer(0), std::string(statement.Text(1)),
            std::string(statement.Text(2)), std::string(statement.Text(3)) });
    }
}

// The lines of a write's records, in the order of their ids.
Result<std::vector<std::string>> CSqliteRegister::LinesOfWrite(std::int64_t writeId)
{
    CSqliteStatement statement;
    if (auto prepared
        = statement.Prepare(m_db, "SELECT lines FROM records WHERE write_id = ?1 ORDER BY id");
        !prepared)
        return ReadFailure(prepared.failure());
    statement.Bind(1, writeId);
    std::vector<std::string> lines;
    for (;;) {
        const Result<bool> row = statement.Step();
        if (!row)
            return ReadFailure(row.failure());
        if (!*row)
            return lines;
        // emplace_back builds a string from the view, a copy that outlives the row.
        lines.emplace_back(statement.Text(0));
    }
}
