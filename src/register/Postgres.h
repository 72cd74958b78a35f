// Small owners of libpq's C objects: a connection that closes itself and
// keeps server notices off standard error, a result that frees itself, the
// parameters of a statement (every value is bound, never written into SQL
// text), and a transaction that rolls back unless it was committed.
#pragma once

#include "io/Result.h"
#include "register/SqlText.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

class CPgResult {
public:
    CPgResult() = default;
    explicit CPgResult(pg_result* result)
        : m_result(result)
    {
    }
    ~CPgResult();
    CPgResult(CPgResult&& other) noexcept;
    CPgResult& operator=(CPgResult&& other) noexcept;
    CPgResult(const CPgResult&) = delete;
    CPgResult& operator=(const CPgResult&) = delete;

    pg_result* Handle() const { return m_result; }
    int Rows() const;
    // The rows a command changed (UPDATE, DELETE, INSERT).
    std::int64_t ChangedRows() const;
    bool IsNull(int row, int column) const;
    std::string_view Text(int row, int column) const;
    std::optional<std::string> OptionalText(int row, int column) const;
    std::int64_t Integer(int row, int column) const;

private:
    pg_result* m_result = nullptr;
};

// The parameters $1, $2, ... of one statement, in order. Texts go in
// libpq's binary form, which is their bytes with their length: a text is
// never cut at a NUL byte (the server refuses one instead), and need not be
// copied; it must stay alive until the statement has run.
class CPgParams {
public:
    CPgParams& Text(std::string_view text);
    CPgParams& Text(const std::string& text) { return Text(std::string_view(text)); }
    CPgParams& Text(const char* text) { return Text(std::string_view(text)); }
    CPgParams& Text(const std::optional<std::string>& text);
    CPgParams& Integer(std::int64_t value);
    CPgParams& Null();

    int Count() const { return int(m_values.size()); }
    const char* const* Values() const { return m_values.data(); }
    const int* Lengths() const { return m_lengths.data(); }
    const int* Formats() const { return m_formats.data(); }

private:
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    std::deque<std::string> m_numbers; // keeps its strings where they are
};

class CPgConnection {
public:
    CPgConnection() = default;
    ~CPgConnection();
    CPgConnection(CPgConnection&& other) noexcept;
    CPgConnection& operator=(CPgConnection&& other) noexcept;
    CPgConnection(const CPgConnection&) = delete;
    CPgConnection& operator=(const CPgConnection&) = delete;

    // Connects with PQconnectdbParams (expand_dbname on). `secrets` are kept
    // out of every message of this connection. Whether it worked or not,
    // the connection knows afterwards whom it was for (ServerName).
    Result<void> Connect(const std::vector<std::string>& keywords,
        const std::vector<std::string>& values, std::vector<std::string> secrets);
    // Connects again with the same parameters after the server went away;
    // prepared statements are gone and must be prepared again.
    Result<void> Reconnect();

    bool IsConnected() const;
    // The server as messages name it: user@host:port/dbname (no password).
    std::string ServerName() const;

    // Runs one statement with its parameters bound (PQexecParams).
    Result<CPgResult> Execute(SqlLiteral sql, const CPgParams& params = {})
    {
        return ExecuteText(sql.CStr(), params);
    }
    Result<CPgResult> Execute(const SqlText& sql, const CPgParams& params = {})
    {
        return ExecuteText(sql.CStr(), params);
    }
    // Runs a script written into the program (the schema's migrations):
    // several statements separated by semicolons, without parameters, which
    // PQexecParams cannot take. Only a literal is accepted, so no text from
    // outside the program ever reaches it.
    Result<void> ExecuteScript(SqlLiteral sql) { return ExecuteScriptText(sql.CStr()); }
    Result<void> Prepare(const char* name, SqlLiteral sql);
    Result<CPgResult> ExecutePrepared(const char* name, const CPgParams& params);

    // Whether the last failure lost the connection (the server stopped, the
    // network went away) rather than being an answer of the server.
    bool LostConnection() const;

private:
    // The failure of a statement: the server's message (or libpq's), on one
    // line, without the secrets. `result` may be null.
    Failure FailureOf(const pg_result* result) const;
    Result<CPgResult> Checked(pg_result* result);
    Result<CPgResult> ExecuteText(const char* sql, const CPgParams& params);
    Result<void> ExecuteScriptText(const char* sql);

    pg_conn* m_conn = nullptr;
    std::vector<std::string> m_secrets;
};

// A transaction on one connection; destroyed without Commit, it rolls back.
class CPgTransaction {
public:
    CPgTransaction() = default;
    ~CPgTransaction();
    CPgTransaction(CPgTransaction&& other) noexcept;
    CPgTransaction& operator=(CPgTransaction&& other) noexcept;
    CPgTransaction(const CPgTransaction&) = delete;
    CPgTransaction& operator=(const CPgTransaction&) = delete;

    Result<void> Begin(CPgConnection& connection);
    Result<void> Commit();
    void Rollback();

private:
    CPgConnection* m_connection = nullptr;
};
