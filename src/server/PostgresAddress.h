// A register's address on a PostgreSQL server, a connection URI such as
// postgresql://desk@db.example:5432/licences?sslmode=require: reading it as
// libpq reads it, whether it holds a password, the parameters a connection
// is made with, and keeping the password out of every text shown.
#pragma once

#include "io/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether `location` names a register on a database server rather than a
// file: it starts with postgresql:// or postgres://.
bool IsServerLocation(std::string_view location);

// The longest a connection attempt may wait for the server, in seconds: the
// value added to an address that gives none, and the bound of one that gives
// more (or 0, which libpq reads as "wait for ever").
inline constexpr int kMaxConnectTimeoutSeconds = 10;

struct ServerAddress {
    std::string uri;
    bool hasPassword = false;
    // Every text of the address that is, or might be, a password, as written
    // and percent-decoded: none of them may appear in a message.
    std::vector<std::string> secrets;
    // The parameters as the address gives them (none when it does not).
    std::optional<std::string> user, host, port, dbname;
    int connectTimeout = kMaxConnectTimeoutSeconds; // as it will be used
};

// Reads a connection URI. A text that libpq cannot read is bad input; the
// reason quotes none of the address's secrets.
Result<ServerAddress> ReadServerAddress(std::string_view uri);

// A message of libpq, which ends in a line break and may run over several
// lines, as one line: "connection to server ... failed: Connection refused;
// Is the server running ...".
std::string MessageLine(std::string_view text);

// `text` with each of `secrets` replaced by asterisks.
std::string WithoutSecrets(std::string text, const std::vector<std::string>& secrets);

// The address as a listing may show it: the URI with its password replaced.
std::string ShownServerAddress(std::string_view uri);

// Why a register address may not be kept in the settings file, or nothing
// when it may: a server address that holds a password (the file is plain
// text), or one libpq cannot read; a file that is not named by an absolute
// path (it would be another file in each folder the program starts from).
// Empty names the default place. The reason never repeats the text.
std::optional<std::string> StoredRegisterRefusal(std::string_view text);

// The connection parameters for PQconnectdbParams, with expand_dbname set:
// the URI itself first, then what the program adds to it: a connect_timeout
// of at most kMaxConnectTimeoutSeconds, UTF-8 as the client encoding, and the
// program's name for the server's list of sessions.
struct ConnectParameters {
    std::vector<std::string> keywords;
    std::vector<std::string> values;
};
ConnectParameters ConnectParametersOf(const ServerAddress& address);
