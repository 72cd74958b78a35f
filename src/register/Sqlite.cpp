// The owners of SQLite's connection, statements and write transactions, and
// SQLite's result codes in words.
#include "register/Sqlite.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Every code tested here is checked by its primary part, since Open asks SQLite for extended
// result codes.
bool IsBusy(int code)
{
    // The low byte of an extended code is its primary code, so every busy and locked variant
    // (SQLITE_BUSY_RECOVERY, for one) counts as busy here.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Runs `attempt` until it gives something other than BUSY or `timeout` has
// passed. SQLite's busy handler already waits inside most calls; this covers
// the answers it gives without waiting (a WAL file being recovered, a
// journal mode being changed by another connection).
template <class Attempt> int RetryWhileBusy(std::chrono::milliseconds timeout, Attempt attempt)
{
    // The deadline is fixed before the first attempt, so `timeout` bounds the whole loop, not each
    // try; a timeout of zero still gives exactly one attempt.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const int code = attempt();
        // The last code is returned as it is, so a caller that ran out of time sees BUSY or
        // LOCKED, and FailureOf words that as a lock held too long.
        if (!IsBusy(code) || Clock::now() >= deadline)
            return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Words for a timeout in messages: whole seconds when it divides by 1000, else milliseconds. 1000
// gives "1 second", 5000 gives "5 seconds" and 2500 gives "2500 ms".
std::string Seconds(std::chrono::milliseconds timeout)
{
    const auto count = timeout.count();
    if (count % 1000 == 0)
        return std::to_string(count / 1000) + (count == 1000 ? " second" : " seconds");
    return std::to_string(count) + " ms";
}

} // namespace

CSqliteDatabase::~CSqliteDatabase()
{
    Close();
}

// The moved-from object keeps no handle, so its destructor's Close does nothing.
CSqliteDatabase::CSqliteDatabase(CSqliteDatabase&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_busyTimeout(other.m_busyTimeout)
{
}

// A connection this object held is closed before it takes the other's handle; self-assignment is
// skipped so the handle is not closed under itself.
CSqliteDatabase& CSqliteDatabase::operator=(CSqliteDatabase&& other) noexcept
{
    if (this != &other) {
        Close();
        m_db = std::exchange(other.m_db, nullptr);
        m_busyTimeout = other.m_busyTimeout;
    }
    return *this;
}

Result<void> CSqliteDatabase::Open(
    const std::string& path, int flags, std::chrono::milliseconds busyTimeout)
{
    // Opening again first closes any earlier connection of this object.
    Close();
    m_busyTimeout = busyTimeout;
    // SQLITE_OPEN_EXRESCODE makes every call on this connection answer with extended result codes,
    // which is why IsBusy and FailureOf mask them.
    const int code = sqlite3_open_v2(path.c_str(), &m_db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (code != SQLITE_OK) {
        // sqlite3_open_v2 leaves a handle holding the error message even when it fails; only when
        // memory ran out is there none. The failure is worded before Close, because FailureOf
        // reads the message from that handle.
        Failure failure = m_db ? FailureOf(code) : Fail("SQLite is out of memory");
        Close();
        return failure;
    }
    // SQLite's own busy handler then waits inside calls for the same timeout that RetryWhileBusy
    // uses around them.
    sqlite3_busy_timeout(m_db, int(busyTimeout.count()));
    return {};
}

void CSqliteDatabase::Close()
{
    // Every statement and transaction is owned by an object that is gone by
    // now, so the connection closes at once.
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Runs each statement of `sql` in turn and stops at the first failure; the statements before it
// stay run.
Result<void> CSqliteDatabase::ExecuteText(const char* sql)
{
    const char* rest = sql;
    while (rest && *rest) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int code = RetryWhileBusy(
            m_busyTimeout, [&] { return sqlite3_prepare_v2(m_db, rest, -1, &statement, &tail); });
        if (code != SQLITE_OK)
            return FailureOf(code);
        rest = tail;
        if (!statement)
            continue; // only blanks or a comment were left
        // Any rows are stepped over unread. A busy step resets the statement so that the retry
        // starts it from the beginning.
        code = RetryWhileBusy(m_busyTimeout, [&] {
            int stepped;
            while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) { }
            if (IsBusy(stepped))
                sqlite3_reset(statement);
            return stepped;
        });
        // The statement is finalized on every path before its code is checked, so no prepared
        // statement outlives this call.
        sqlite3_finalize(statement);
        if (code != SQLITE_DONE)
            return FailureOf(code);
    }
    return {};
}

// The statement is local and finalized on return; the first column of its one row is read before
// that.
Result<std::int64_t> CSqliteDatabase::PragmaInteger(SqlLiteral sql)
{
    CSqliteStatement statement;
    if (auto prepared = statement.Prepare(*this, sql); !prepared)
        return prepared.failure();
    const Result<bool> row = statement.Step();
    if (!row)
        return row.failure();
    if (!*row)
        return Fail("SQLite gave no answer to a question about the database");
    return statement.Integer(0);
}

std::int64_t CSqliteDatabase::LastInsertId() const
{
    // The rowid of the most recent successful INSERT on this connection, whichever statement ran
    // it, so it must be read right after that insert.
    return sqlite3_last_insert_rowid(m_db);
}

Failure CSqliteDatabase::FailureOf(int code) const
{
    // With a connection, its message for the last call is used; it is more particular than the
    // generic text sqlite3_errstr gives for the code alone.
    const std::string words = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    // Only the primary code picks the wording, so each extended variant lands in its primary case.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // The waiting is over by now: both SQLite's busy handler and RetryWhileBusy gave up after
        // the busy timeout.
        return Fail("another program has kept it locked for more than " + Seconds(m_busyTimeout));
    case SQLITE_READONLY:
        return Fail("it is read-only (" + words + ")");
    case SQLITE_NOTADB:
        return Fail("it is not a register: the file is not an SQLite database");
    case SQLITE_CORRUPT:
        return Fail("it is damaged (" + words + ")");
    case SQLITE_FULL:
        return Fail("the disk is full");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Fail("permission denied (" + words + ")");
    case SQLITE_CANTOPEN: {
        // The operating system's errno behind the failed open, when SQLite kept one; a value of 0
        // leaves it out of the message.
        const int error = m_db ? sqlite3_system_errno(m_db) : 0;
        return Fail("it cannot be opened"
            + (error ? " (" + std::string(std::strerror(error)) + ")" : std::string()));
    }
    case SQLITE_IOERR: {
        const int error = m_db ? sqlite3_system_errno(m_db) : 0;
        return Fail("reading or writing it failed ("
            + (error ? std::string(std::strerror(error)) : words) + ")");
    }
    case SQLITE_NOMEM:
        return Fail("SQLite is out of memory");
    default:
        // Codes with no wording of their own pass on SQLite's message unchanged.
        return Fail(words);
    }
}

CSqliteStatement::~CSqliteStatement()
{
    // SQLite treats finalizing a null statement as a no-op, so a statement never prepared, or
    // moved from, needs nothing here.
    sqlite3_finalize(m_statement);
}

// The moved-from statement is left empty and with no bind failure, so its destructor finalizes
// nothing.
CSqliteStatement::CSqliteStatement(CSqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_bindFailure(std::exchange(other.m_bindFailure, 0))
{
}

CSqliteStatement& CSqliteStatement::operator=(CSqliteStatement&& other) noexcept
{
    if (this != &other) {
        // The statement held before is finalized before the other's is taken.
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_bindFailure = std::exchange(other.m_bindFailure, 0);
    }
    return *this;
}

Result<void> CSqliteStatement::PrepareText(CSqliteDatabase& db, std::string_view sql)
{
    // Preparing again drops the previous statement and its bind failure. `m_db` is set even when
    // compiling fails, and SQLite leaves `m_statement` null then.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_db = &db;
    m_bindFailure = 0;
    const int code = RetryWhileBusy(db.BusyTimeout(), [&] {
        // The length is passed, so the text needs no terminating NUL; only its first statement is
        // compiled. SQLITE_PREPARE_PERSISTENT tells SQLite the statement is kept and run many
        // times.
        return sqlite3_prepare_v3(db.Handle(), sql.data(), int(sql.size()),
            SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    });
    if (code != SQLITE_OK)
        return db.FailureOf(code);
    return {};
}

void CSqliteStatement::Bind(int index, std::string_view text)
{
    const int code = sqlite3_bind_text64(
        m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    // Only the first failure is kept, so the message Step gives names the earliest bad bind, not
    // the last.
    if (code != SQLITE_OK && !m_bindFailure)
        m_bindFailure = code;
}

void CSqliteStatement::Bind(int index, std::int64_t value)
{
    const int code = sqlite3_bind_int64(m_statement, index, sqlite3_int64(value));
    if (code != SQLITE_OK && !m_bindFailure)
        m_bindFailure = code;
}

void CSqliteStatement::Bind(int index, const std::optional<std::string>& text)
{
    if (text)
        Bind(index, std::string_view(*text));
    else
        BindNull(index);
}

void CSqliteStatement::BindStatic(int index, std::string_view text)
{
    const int code = sqlite3_bind_text64(
        m_statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (code != SQLITE_OK && !m_bindFailure)
        m_bindFailure = code;
}

void CSqliteStatement::BindStatic(int index, const std::optional<std::string>& text)
{
    if (text)
        BindStatic(index, std::string_view(*text));
    else
        BindNull(index);
}

void CSqliteStatement::BindNull(int index)
{
    const int code = sqlite3_bind_null(m_statement, index);
    if (code != SQLITE_OK && !m_bindFailure)
        m_bindFailure = code;
}

Result<bool> CSqliteStatement::Step()
{
    // The statement is not run when a bind failed. The failure stays until Reset or Prepare, so
    // every Step after it fails the same way.
    if (m_bindFailure)
        return Fail(std::string("a value could not be given to SQLite (")
            + sqlite3_errstr(m_bindFailure) + ")");
    const int code = RetryWhileBusy(m_db->BusyTimeout(), [&] {
        const int stepped = sqlite3_step(m_statement);
        // The busy step is reset before it is retried, so the retry runs the statement again from
        // its start.
        if (IsBusy(stepped))
            sqlite3_reset(m_statement);
        return stepped;
    });
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // The failure is worded before the reset, while the connection's message still belongs to this
    // step.
    Failure failure = m_db->FailureOf(code);
    // After a failure the reset leaves the statement ready for its next use; the bindings stay.
    sqlite3_reset(m_statement);
    return failure;
}

Result<void> CSqliteStatement::Run()
{
    const Result<bool> stepped = Step();
    // Reset on every path, so the statement is ready for another run; sqlite3_reset keeps the
    // bindings, which only Reset clears. A row, if the statement gave one, counts as success.
    sqlite3_reset(m_statement);
    if (!stepped)
        return stepped.failure();
    return {};
}

void CSqliteStatement::Reset()
{
    sqlite3_reset(m_statement);
    // Clearing the bindings sets every parameter to NULL, which is what releases the texts bound
    // with BindStatic.
    sqlite3_clear_bindings(m_statement);
    m_bindFailure = 0;
}

bool CSqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t CSqliteStatement::Integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string_view CSqliteStatement::Text(int column) const
{
    // The text is taken before its size because sqlite3_column_text may convert the value, and the
    // byte count must describe the converted text. A NULL column gives a null pointer and so an
    // empty view.
    const auto* text = sqlite3_column_text(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    if (!text)
        return {};
    return std::string_view(reinterpret_cast<const char*>(text), std::size_t(size));
}

std::optional<std::string> CSqliteStatement::OptionalText(int column) const
{
    // Here a NULL column is told apart from an empty text, which Text alone cannot do; the copy
    // outlives the row.
    if (IsNull(column))
        return std::nullopt;
    return std::string(Text(column));
}

CSqliteTransaction::~CSqliteTransaction()
{
    // Rollback does nothing once Commit has succeeded, so only an uncommitted transaction is
    // undone here.
    Rollback();
}

CSqliteTransaction::CSqliteTransaction(CSqliteTransaction&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{
}

CSqliteTransaction& CSqliteTransaction::operator=(CSqliteTransaction&& other) noexcept
{
    if (this != &other) {
        // A transaction this object still holds is rolled back before it takes the other's
        // connection.
        Rollback();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Result<void> CSqliteTransaction::Begin(CSqliteDatabase& db)
{
    // A transaction this object held before is rolled back first. `m_db` is set only after BEGIN
    // succeeds, so a failed Begin leaves nothing to roll back.
    Rollback();
    if (auto begun = db.Execute("BEGIN IMMEDIATE"); !begun)
        return begun.failure();
    m_db = &db;
    return {};
}

Result<void> CSqliteTransaction::Commit()
{
    if (!m_db)
        return Fail("no transaction is open");
    if (auto committed = m_db->Execute("COMMIT"); !committed) {
        // Whatever the failed COMMIT left open is rolled back, so this object holds no unfinished
        // transaction after Commit.
        Rollback();
        return committed.failure();
    }
    // Clearing `m_db` is what makes the destructor's Rollback a no-op after a commit.
    m_db = nullptr;
    return {};
}

void CSqliteTransaction::Rollback()
{
    if (!m_db)
        return;
    // A failed statement may already have ended the transaction.
    if (!sqlite3_get_autocommit(m_db->Handle()))
        (void)m_db->Execute("ROLLBACK");
    m_db = nullptr;
}
