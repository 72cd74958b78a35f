// The libpq owners: connection, result, parameters and transaction.
#include "register/Postgres.h"

#include "server/LibPq.h"
#include "server/PostgresAddress.h"
#include "text/Printable.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace {

// Notices of the server (a table that exists already, a transaction that
// was not open) are no business of the user's; without a processor libpq
// would print them on standard error.
void IgnoreNotice(void*, const char*) { }

} // namespace

// Frees the result when the owner dies; a moved-from or default owner holds null, which PQclear
// accepts and ignores.
CPgResult::~CPgResult()
{
    Pq().PQclear(m_result);
}

CPgResult::CPgResult(CPgResult&& other) noexcept
    : m_result(std::exchange(other.m_result, nullptr))
{
}

// Frees the result this owner held before taking the other's; the self-check keeps a self-move
// from freeing the result it would then keep.
CPgResult& CPgResult::operator=(CPgResult&& other) noexcept
{
    if (this != &other) {
        Pq().PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

// An owner with no result reports zero rows, so loops over Rows() simply do not run.
int CPgResult::Rows() const
{
    return m_result ? Pq().PQntuples(m_result) : 0;
}

// PQcmdTuples gives the count as text, "3" for an UPDATE that changed three rows, and an empty
// string for commands that report none; from_chars then parses nothing and the answer stays 0.
std::int64_t CPgResult::ChangedRows() const
{
    const char* text = m_result ? Pq().PQcmdTuples(m_result) : "";
    std::int64_t rows = 0;
    std::from_chars(text, text + std::strlen(text), rows);
    return rows;
}

// Row and column are not checked here; the caller keeps them within Rows() and the statement's
// columns.
bool CPgResult::IsNull(int row, int column) const
{
    return Pq().PQgetisnull(m_result, row, column) != 0;
}

// The view points into the result's own memory, so it is valid only while this owner lives and
// holds the same result; a NULL field reads as empty text.
std::string_view CPgResult::Text(int row, int column) const
{
    return { Pq().PQgetvalue(m_result, row, column),
        std::size_t(Pq().PQgetlength(m_result, row, column)) };
}

std::optional<std::string> CPgResult::OptionalText(int row, int column) const
{
    // Copies the text out, so the value outlives the result; SQL NULL becomes nullopt rather than
    // an empty string.
    if (IsNull(row, column))
        return std::nullopt;
    return std::string(Text(row, column));
}

// A NULL or unparsable field yields 0, since from_chars leaves the value untouched on failure.
std::int64_t CPgResult::Integer(int row, int column) const
{
    const std::string_view text = Text(row, column);
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Format 1 sends the bytes with their length as they are; the pointer goes into the list uncopied,
// so the text must outlive the statement's run.
CPgParams& CPgParams::Text(std::string_view text)
{
    // A pointer that is never null: libpq takes null for SQL NULL.
    m_values.push_back(text.data() != nullptr ? text.data() : "");
    m_lengths.push_back(int(text.size()));
    m_formats.push_back(1);
    return *this;
}

// An absent optional becomes SQL NULL, a present one is bound as text.
CPgParams& CPgParams::Text(const std::optional<std::string>& text)
{
    return text ? Text(std::string_view(*text)) : Null();
}

// Format 0 is text, which libpq ends at the NUL, so the length given is ignored. The deque keeps
// earlier strings where they are as more are added, so pointers already taken stay valid.
CPgParams& CPgParams::Integer(std::int64_t value)
{
    // Numbers go as text, which the server reads whatever type it infers.
    m_numbers.push_back(std::to_string(value));
    m_values.push_back(m_numbers.back().c_str());
    m_lengths.push_back(0);
    m_formats.push_back(0);
    return *this;
}

// A null value pointer is how libpq receives SQL NULL, whatever the format.
CPgParams& CPgParams::Null()
{
    m_values.push_back(nullptr);
    m_lengths.push_back(0);
    m_formats.push_back(0);
    return *this;
}

// Closes the connection if one was ever made; moved-from connections hold null and close nothing.
CPgConnection::~CPgConnection()
{
    if (m_conn != nullptr)
        Pq().PQfinish(m_conn);
}

CPgConnection::CPgConnection(CPgConnection&& other) noexcept
    : m_conn(std::exchange(other.m_conn, nullptr))
    , m_secrets(std::move(other.m_secrets))
{
}

CPgConnection& CPgConnection::operator=(CPgConnection&& other) noexcept
{
    if (this != &other) {
        if (m_conn != nullptr)
            Pq().PQfinish(m_conn);
        m_conn = std::exchange(other.m_conn, nullptr);
        m_secrets = std::move(other.m_secrets);
    }
    return *this;
}

// Keywords and values are paired only up to the shorter list, and both arrays end with a null as
// PQconnectdbParams requires. On a failed status the handle is kept, so ServerName and the error
// message can still say which server it was. The notice processor is set before the status check,
// so it is in place on every handle this method keeps.
Result<void> CPgConnection::Connect(const std::vector<std::string>& keywords,
    const std::vector<std::string>& values, std::vector<std::string> secrets)
{
    if (auto loaded = LoadLibPq(); !loaded)
        return loaded.failure();
    if (m_conn != nullptr)
        Pq().PQfinish(m_conn);
    m_secrets = std::move(secrets);
    std::vector<const char*> keywordList, valueList;
    for (std::size_t i = 0; i < keywords.size() && i < values.size(); ++i) {
        keywordList.push_back(keywords[i].c_str());
        valueList.push_back(values[i].c_str());
    }
    keywordList.push_back(nullptr);
    valueList.push_back(nullptr);
    m_conn = Pq().PQconnectdbParams(keywordList.data(), valueList.data(), 1);
    if (m_conn == nullptr)
        return Fail("out of memory");
    Pq().PQsetNoticeProcessor(m_conn, IgnoreNotice, nullptr);
    if (Pq().PQstatus(m_conn) != CONNECTION_OK)
        return FailureOf(nullptr);
    return {};
}

// PQreset closes and reopens with the parameters given to Connect; the session's settings and
// prepared statements must be set up again by the caller.
Result<void> CPgConnection::Reconnect()
{
    if (m_conn == nullptr)
        return Fail("there is no connection to make again");
    Pq().PQreset(m_conn);
    if (Pq().PQstatus(m_conn) != CONNECTION_OK)
        return FailureOf(nullptr);
    return {};
}

bool CPgConnection::IsConnected() const
{
    return m_conn != nullptr && Pq().PQstatus(m_conn) == CONNECTION_OK;
}

// Each part may be null from libpq and comes from outside, so it is made printable, and the
// secrets are removed last from the joined text.
std::string CPgConnection::ServerName() const
{
    if (m_conn == nullptr)
        return "the PostgreSQL server";
    auto part = [](const char* text) { return Printable(text != nullptr ? text : ""); };
    return WithoutSecrets(part(Pq().PQuser(m_conn)) + '@' + part(Pq().PQhost(m_conn)) + ':'
            + part(Pq().PQport(m_conn)) + '/' + part(Pq().PQdb(m_conn)),
        m_secrets);
}

// The server's primary message is preferred, then the result's whole message, then the
// connection's, then a fixed text, so the failure never has an empty reason.
Failure CPgConnection::FailureOf(const pg_result* result) const
{
    std::string message;
    if (result != nullptr) {
        if (const char* primary = Pq().PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            message = primary;
        else if (const char* whole = Pq().PQresultErrorMessage(result))
            message = whole;
    }
    if (message.empty() && m_conn != nullptr)
        message = Pq().PQerrorMessage(m_conn);
    if (message.empty())
        message = "libpq gave no reason";
    // The texts come from the server and the network: made printable.
    return Fail(Printable(WithoutSecrets(MessageLine(message), m_secrets)));
}

// The result is wrapped before anything is checked, so it is freed on every path out. A null
// result means libpq could not produce one at all, and the connection's message is used; any
// status other than the two successful ones is a failure.
Result<CPgResult> CPgConnection::Checked(pg_result* raw)
{
    CPgResult result(raw);
    if (raw == nullptr)
        return FailureOf(nullptr);
    switch (Pq().PQresultStatus(raw)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
        return result;
    default:
        return FailureOf(raw);
    }
}

Result<CPgResult> CPgConnection::ExecuteText(const char* sql, const CPgParams& params)
{
    if (m_conn == nullptr)
        return Fail("not connected");
    return Checked(Pq().PQexecParams(m_conn, sql, params.Count(), nullptr, params.Values(),
        params.Lengths(), params.Formats(), 0));
}

// PQexec runs the semicolon-separated statements in one call; only the status of the result it
// returns is checked here.
Result<void> CPgConnection::ExecuteScriptText(const char* sql)
{
    if (m_conn == nullptr)
        return Fail("not connected");
    Result<CPgResult> result = Checked(Pq().PQexec(m_conn, sql));
    if (!result)
        return result.failure();
    return {};
}

// No parameter types are given, so the server infers each one from how the statement uses it.
Result<void> CPgConnection::Prepare(const char* name, SqlLiteral sql)
{
    if (m_conn == nullptr)
        return Fail("not connected");
    Result<CPgResult> result = Checked(Pq().PQprepare(m_conn, name, sql.CStr(), 0, nullptr));
    if (!result)
        return result.failure();
    return {};
}

Result<CPgResult> CPgConnection::ExecutePrepared(const char* name, const CPgParams& params)
{
    if (m_conn == nullptr)
        return Fail("not connected");
    return Checked(Pq().PQexecPrepared(
        m_conn, name, params.Count(), params.Values(), params.Lengths(), params.Formats(), 0));
}

bool CPgConnection::LostConnection() const
{
    return m_conn == nullptr || Pq().PQstatus(m_conn) != CONNECTION_OK;
}

// Only a transaction still open is rolled back; after Commit or a move there is nothing to do.
CPgTransaction::~CPgTransaction()
{
    Rollback();
}

CPgTransaction::CPgTransaction(CPgTransaction&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
{
}

CPgTransaction& CPgTransaction::operator=(CPgTransaction&& other) noexcept
{
    if (this != &other) {
        Rollback();
        m_connection = std::exchange(other.m_connection, nullptr);
    }
    return *this;
}

// A transaction this object still held is rolled back first; the connection is remembered only
// once BEGIN succeeded, so a failed Begin leaves nothing to roll back.
Result<void> CPgTransaction::Begin(CPgConnection& connection)
{
    Rollback();
    Result<CPgResult> begun = connection.Execute("BEGIN");
    if (!begun)
        return begun.failure();
    m_connection = &connection;
    return {};
}

// The connection is let go of before COMMIT is sent, so whatever COMMIT answers, the destructor
// will not send ROLLBACK afterwards.
Result<void> CPgTransaction::Commit()
{
    if (m_connection == nullptr)
        return Fail("no transaction is open");
    CPgConnection& connection = *std::exchange(m_connection, nullptr);
    Result<CPgResult> committed = connection.Execute("COMMIT");
    if (!committed)
        return committed.failure();
    // A transaction that failed part-way answers COMMIT with ROLLBACK, and no
    // error: it kept nothing.
    if (std::string_view(Pq().PQcmdStatus(committed->Handle())) != "COMMIT")
        return Fail("the server rolled the transaction back");
    return {};
}

// The pointer is cleared first so that a second call does nothing; on a lost connection no
// statement is sent, and the ROLLBACK's own failure is ignored.
void CPgTransaction::Rollback()
{
    if (m_connection == nullptr)
        return;
    CPgConnection& connection = *std::exchange(m_connection, nullptr);
    if (connection.IsConnected())
        (void)connection.Execute("ROLLBACK");
}
