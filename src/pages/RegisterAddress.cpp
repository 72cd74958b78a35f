// The register's address: the stored value, its check and how it is shown.
#include "pages/RegisterAddress.h"

#include "form/StoredForm.h"
#include "register/RegisterLocation.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"

#include <cstdlib>
#include <optional>

namespace {

constexpr std::string_view kSchemes[] = { "postgresql://", "postgres://" };

// The part of `location` after its scheme, or none when it has no server
// scheme. The scheme is matched as the register and the database client
// match it, in lower case: POSTGRESQL://... would be taken for a file name.
std::optional<std::string_view> AfterScheme(std::string_view location)
{
    for (std::string_view scheme : kSchemes) {
        if (location.starts_with(scheme))
            return location.substr(scheme.size());
    }
    return std::nullopt;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A URI's %XX escapes decoded, as the database client decodes a parameter's
// name before it reads it.
std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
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

struct UriParts {
    std::string_view userInfo; // before the last '@' of the authority; empty without one
    bool hasUserInfo = false;
    std::string_view hostAndPath; // from the host to the parameters
    std::string_view parameters; // after '?', without a '#' part
};

UriParts SplitUri(std::string_view rest)
{
    UriParts parts;
    const std::size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos)
        rest = rest.substr(0, fragment);
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        parts.parameters = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        parts.hasUserInfo = true;
        parts.userInfo = authority.substr(0, at);
        rest.remove_prefix(at + 1);
    }
    parts.hostAndPath = rest;
    return parts;
}

bool ParametersHoldPassword(std::string_view parameters)
{
    while (!parameters.empty()) {
        const std::size_t amp = parameters.find('&');
        const std::string_view pair = parameters.substr(0, amp);
        if (PercentDecoded(pair.substr(0, pair.find('='))) == "password")
            return true;
        if (amp == std::string_view::npos)
            break;
        parameters.remove_prefix(amp + 1);
    }
    return false;
}

} // namespace

Result<std::string> LoadRegisterAddress(IRegistry& registry)
{
    Result<std::vector<StoredValue>> values = ListStoredValues(registry);
    if (!values)
        return values.failure();
    for (const StoredValue& value : *values) {
        if (EqualsIgnoringCase(value.name, kRegisterValueName))
            return value.text;
    }
    return std::string();
}

Result<void> CheckRegisterAddress(std::string_view address)
{
    if (address.empty())
        return {};
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
            return Fail("The register's address " + Quote(address)
                + " holds a blank or a control character; a URI has none.");
    }
    const std::optional<std::string_view> rest = AfterScheme(address);
    if (!rest || rest->empty())
        return Fail("The register's address " + Quote(RegisterDisplayName(address))
            + " is not a postgresql:// URI (such as postgresql://desk@db.example/pellam); leave it "
              "empty for this desk's register file.");
    const UriParts parts = SplitUri(*rest);
    if (parts.userInfo.find(':') != std::string_view::npos || ParametersHoldPassword(parts.parameters))
        return Fail("The register's address holds a password, which is not kept in the settings "
                    "file: leave it out of the address and put it in ~/.pgpass or PGPASSWORD.");
    return {};
}

Result<void> SaveRegisterAddress(IRegistry& registry, const std::string& address)
{
    if (Result<void> checked = CheckRegisterAddress(address); !checked)
        return checked;
    // The settings' own rules for the value, as `settings set` applies them.
    if (Result<void> checked = CheckStoredText(kRegisterValueName, address); !checked)
        return checked;
    if (address.empty())
        return RemoveStoredValues(registry, { std::string(kRegisterValueName) });
    return SetStoredValues(registry, { { std::string(kRegisterValueName), address } });
}

Result<std::string> WindowRegisterLocation(IRegistry& registry)
{
    const char* named = std::getenv("PELLAM_REGISTER");
    if (named != nullptr && named[0] != '\0')
        return std::string(named);
    Result<std::string> stored = LoadRegisterAddress(registry);
    if (!stored) {
        Failure failure = stored.failure();
        failure.reason = "the stored register's address cannot be read: " + failure.reason;
        return failure;
    }
    if (!stored->empty())
        return stored;
    return RegisterLocation();
}

std::string RegisterDisplayName(std::string_view location)
{
    const std::optional<std::string_view> rest = AfterScheme(location);
    if (!rest)
        return std::string(location);
    const UriParts parts = SplitUri(*rest);
    std::string shown(location.substr(0, location.size() - rest->size()));
    if (parts.hasUserInfo) {
        shown += parts.userInfo.substr(0, parts.userInfo.find(':'));
        shown += '@';
    }
    shown += parts.hostAndPath;
    return shown;
}
