// Small owners of SQLite's C objects: a connection that closes itself, a
// prepared statement that finalizes itself, and a write transaction that
// rolls back unless it was committed. Every value reaches SQL through a bound
// parameter; no text is ever spliced into a statement.
#pragma once

#include "io/Result.h"
#include "register/SqlText.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class CSqliteDatabase {
public:
    CSqliteDatabase() = default;
    ~CSqliteDatabase();
    CSqliteDatabase(CSqliteDatabase&& other) noexcept;
    CSqliteDatabase& operator=(CSqliteDatabase&& other) noexcept;
    CSqliteDatabase(const CSqliteDatabase&) = delete;
    CSqliteDatabase& operator=(const CSqliteDatabase&) = delete;

    // Opens the database at `path` with sqlite3_open_v2's `flags`, and waits
    // up to `busyTimeout` whenever another connection holds a lock.
    Result<void> Open(const std::string& path, int flags, std::chrono::milliseconds busyTimeout);
    void Close();

    sqlite3* Handle() const { return m_db; }
    std::chrono::milliseconds BusyTimeout() const { return m_busyTimeout; }

    // Runs statements that take no parameters and return no rows (the
    // schema, pragmas). A BUSY answer is tried again until the busy timeout.
    Result<void> Execute(SqlLiteral sql) { return ExecuteText(sql.CStr()); }
    Result<void> Execute(const SqlText& sql) { return ExecuteText(sql.CStr()); }

    // The value of a pragma that answers with one integer (user_version).
    Result<std::int64_t> PragmaInteger(SqlLiteral sql);

    std::int64_t LastInsertId() const;

    // The failure of the last call on this connection, in words a user can
    // act on. `code` is that call's result code.
    Failure FailureOf(int code) const;

private:
    Result<void> ExecuteText(const char* sql);

    sqlite3* m_db = nullptr;
    std::chrono::milliseconds m_busyTimeout { 0 };
};

class CSqliteStatement {
public:
    CSqliteStatement() = default;
    ~CSqliteStatement();
    CSqliteStatement(CSqliteStatement&& other) noexcept;
    CSqliteStatement& operator=(CSqliteStatement&& other) noexcept;
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    // Compiles one statement of `sql`; it stays ready to be run again.
    Result<void> Prepare(CSqliteDatabase& db, SqlLiteral sql)
    {
        return PrepareText(db, sql.View());
    }
    Result<void> Prepare(CSqliteDatabase& db, const SqlText& sql)
    {
        return PrepareText(db, sql.View());
    }

    // Binds the parameter `index` (counting from 1). The text is copied. A
    // failure to bind is kept and returned by the next Step.
    void Bind(int index, std::string_view text);
    void Bind(int index, const std::string& text) { Bind(index, std::string_view(text)); }
    void Bind(int index, std::int64_t value);
    void Bind(int index, const std::optional<std::string>& text);
    void BindNull(int index);
    // Binds without a copy: the text must stay alive and unchanged until
    // the statement has been run and reset. For the many values of a batch.
    void BindStatic(int index, std::string_view text);
    void BindStatic(int index, const std::optional<std::string>& text);
    void BindStatic(int index, const std::string& text)
    {
        BindStatic(index, std::string_view(text));
    }

    // Runs the statement to its next row: true when there is one, false when
    // it is done. A BUSY answer is tried again until the busy timeout.
    Result<bool> Step();
    // Runs a statement that returns no rows.
    Result<void> Run();
    // Makes the statement ready to run again, with no parameters bound.
    void Reset();

    // The columns of the current row, counting from 0. A text stays valid
    // until the next Step or Reset.
    bool IsNull(int column) const;
    std::int64_t Integer(int column) const;
    std::string_view Text(int column) const;
    std::optional<std::string> OptionalText(int column) const;

private:
    Result<void> PrepareText(CSqliteDatabase& db, std::string_view sql);

    CSqliteDatabase* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    int m_bindFailure = 0; // the result code of the first failed Bind
};

// A write transaction begun with BEGIN IMMEDIATE, which takes the database's
// write lock at once: a transaction that read first and then wanted to write
// would be refused at once by SQLite instead of waiting its turn. Destroyed
// without Commit, it rolls back.
class CSqliteTransaction {
public:
    CSqliteTransaction() = default;
    ~CSqliteTransaction();
    CSqliteTransaction(CSqliteTransaction&& other) noexcept;
    CSqliteTransaction& operator=(CSqliteTransaction&& other) noexcept;
    CSqliteTransaction(const CSqliteTransaction&) = delete;
    CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;

    // Waits for other writers up to the connection's busy timeout.
    Result<void> Begin(CSqliteDatabase& db);
    Result<void> Commit();
    void Rollback();

private:
    CSqliteDatabase* m_db = nullptr;
};
