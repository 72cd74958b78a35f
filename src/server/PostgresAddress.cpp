// Reading a register's server address with libpq's own URI parser, and the
// texts that must stay out of messages.
#include "server/PostgresAddress.h"

#include "server/LibPq.h"
#include "text/HexDigit.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::string_view kSchemes[] = { "postgresql://", "postgres://" };

// `text` with its %XX sequences decoded; a broken one is kept as it stands.
std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

std::string AsciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

void AddSecret(std::vector<std::string>& secrets, std::string_view secret)
{
    for (const std::string& each : { std::string(secret), PercentDecoded(secret) }) {
        if (!each.empty() && std::find(secrets.begin(), secrets.end(), each) == secrets.end())
            secrets.push_back(each);
    }
}

// Whatever in the URI might be a password, found by hand and generously, so
// that it stays hidden even where libpq cannot read the URI and names the
// piece it stumbled on: the text after the first ':' of the user part (up to
// the first '@', and up to the last), and the value of every query
// parameter whose name speaks of a password.
std::vector<std::string> SecretsByHand(std::string_view uri)
{
    std::vector<std::string> secrets;
    const std::size_t scheme = uri.find("://");
    const std::string_view rest = scheme == std::string_view::npos ? uri : uri.substr(scheme + 3);
    for (const std::size_t at : { rest.find('@'), rest.rfind('@') }) {
        if (at == std::string_view::npos)
            continue;
        const std::string_view userInfo = rest.substr(0, at);
        const std::size_t colon = userInfo.find(':');
        if (colon != std::string_view::npos)
            AddSecret(secrets, userInfo.substr(colon + 1));
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            const std::size_t equals = pair.find('=');
            if (equals != std::string_view::npos
                && AsciiLower(PercentDecoded(pair.substr(0, equals))).find("pass")
                    != std::string::npos)
                AddSecret(secrets, pair.substr(equals + 1));
            if (amp == std::string_view::npos)
                break;
            query.remove_prefix(amp + 1);
        }
    }
    return secrets;
}

std::optional<int> ReadSeconds(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    const std::string_view view(text);
    int value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size())
        return std::nullopt;
    return value;
}

// Where the message broke its line: the blanks before the break go, and a
// "; " joins what follows unless the line so far ends in a colon.
void JoinAtBreak(std::string& line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (!line.empty() && line.back() != ':')
        line += ';';
    if (!line.empty())
        line += ' ';
}

} // namespace

bool IsServerLocation(std::string_view location)
{
    return std::any_of(std::begin(kSchemes), std::end(kSchemes),
        [&](std::string_view scheme) { return location.starts_with(scheme); });
}

std::string MessageLine(std::string_view text)
{
    std::string line;
    bool pendingBreak = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            pendingBreak = true;
            continue;
        }
        if (pendingBreak) {
            JoinAtBreak(line);
            pendingBreak = false;
        }
        if ((c == '\t' || c == ' ') && (line.empty() || line.back() == ' '))
            continue;
        line += c;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == ';'))
        line.pop_back();
    return line;
}

std::string WithoutSecrets(std::string text, const std::vector<std::string>& secrets)
{
    // The longest first, so that a secret that holds a shorter one goes whole.
    std::vector<std::string> ordered = secrets;
    std::sort(ordered.begin(), ordered.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& secret : ordered) {
        if (secret.empty())
            continue;
        for (std::size_t at = 0; (at = text.find(secret, at)) != std::string::npos;) {
            text.replace(at, secret.size(), "********");
            at += 8;
        }
    }
    return text;
}

Result<ServerAddress> ReadServerAddress(std::string_view uri)
{
    ServerAddress address;
    address.uri = uri;
    address.secrets = SecretsByHand(uri);
    if (!IsServerLocation(uri))
        return FailInput("the register's address does not start with postgresql://");

    if (auto loaded = LoadLibPq(); !loaded)
        return loaded.failure();
    char* message = nullptr;
    const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(
        Pq().PQconninfoParse(address.uri.c_str(), &message), Pq().PQconninfoFree);
    if (!options) {
        std::string reason = message != nullptr ? MessageLine(message) : "libpq cannot read it";
        Pq().PQfreemem(message);
        return FailInput("the register's address cannot be read as a PostgreSQL connection URI: "
            + WithoutSecrets(std::move(reason), address.secrets));
    }
    Pq().PQfreemem(message);

    std::optional<int> timeout;
    for (const PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option) {
        if (option->val == nullptr)
            continue;
        const std::string_view keyword = option->keyword;
        const std::string value = option->val;
        if ((keyword == "password" || keyword == "sslpassword") && !value.empty()) {
            address.hasPassword = true;
            AddSecret(address.secrets, value);
        } else if (keyword == "user") {
            address.user = value;
        } else if (keyword == "host" || (keyword == "hostaddr" && !address.host)) {
            address.host = value;
        } else if (keyword == "port") {
            address.port = value;
        } else if (keyword == "dbname") {
            address.dbname = value;
        } else if (keyword == "connect_timeout") {
            timeout = ReadSeconds(option->val);
        }
    }
    // As libpq does, the environment's value stands where the address gives
    // none; either way no wait is longer than the bound, and "0" (for ever)
    // is the bound too.
    if (!timeout)
        timeout = ReadSeconds(std::getenv("PGCONNECT_TIMEOUT"));
    address.connectTimeout = timeout && *timeout > 0 && *timeout <= kMaxConnectTimeoutSeconds
        ? *timeout
        : kMaxConnectTimeoutSeconds;
    return address;
}

std::string ShownServerAddress(std::string_view uri)
{
    Result<ServerAddress> address = ReadServerAddress(uri);
    return WithoutSecrets(std::string(uri), address ? address->secrets : SecretsByHand(uri));
}

std::optional<std::string> StoredRegisterRefusal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    if (IsServerLocation(text)) {
        const Result<ServerAddress> address = ReadServerAddress(text);
        if (!address)
            return address.reason();
        if (address->hasPassword)
            return std::string(
                "the address holds a password, and the settings file is plain text; store it "
                "without the password and keep that in ~/.pgpass (a line "
                "host:port:database:user:password, readable by you alone) or in PGPASSWORD");
        return std::nullopt;
    }
    if (!text.starts_with('/'))
        return std::string("it is neither a postgresql:// address nor the absolute path of a "
                           "register file");
    return std::nullopt;
}

ConnectParameters ConnectParametersOf(const ServerAddress& address)
{
    ConnectParameters parameters;
    auto add = [&parameters](std::string keyword, std::string value) {
        parameters.keywords.push_back(std::move(keyword));
        parameters.values.push_back(std::move(value));
    };
    // With expand_dbname, the URI's own parameters come first and those
    // after it win.
    add("dbname", address.uri);
    add("connect_timeout", std::to_string(address.connectTimeout));
    add("client_encoding", "UTF8");
    add("fallback_application_name", "pellam");
    return parameters;
}
