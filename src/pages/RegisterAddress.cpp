// The register's address: the stored value, its check and how it is shown.
#include "pages/RegisterAddress.h"

#include "form/StoredForm.h"
#include "register/RegisterLocation.h"
#include "server/PostgresAddress.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"

#include <algorithm>
#include <optional>

namespace {

// The scheme of a server address, with its "://".
std::string_view SchemeOf(std::string_view location)
{
    const std::size_t end = location.find("://");
    return end == std::string_view::npos ? std::string_view() : location.substr(0, end + 3);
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
            return Fail("The register's address " + Quote(RegisterDisplayName(address))
                + " holds a blank or a control character; a URI has none.");
    }
    // The field names a team's server; this desk's file is the empty field.
    if (!IsServerLocation(address) || address.size() == SchemeOf(address).size())
        return Fail("The register's address " + Quote(RegisterDisplayName(address))
            + " is not a postgresql:// URI (such as postgresql://desk@db.example/pellam); leave it "
              "empty for this desk's register file.");
    if (const std::optional<std::string> refusal = StoredRegisterRefusal(address))
        return Fail("The register's address cannot be stored: " + *refusal + '.');
    return {};
}

Result<void> SaveRegisterAddress(IRegistry& registry, const std::string& address)
{
    if (Result<void> checked = CheckRegisterAddress(address); !checked)
        return checked;
    if (address.empty())
        return RemoveStoredValues(registry, { std::string(kRegisterValueName) });
    return SetStoredValues(registry, { { std::string(kRegisterValueName), address } });
}

Result<std::string> WindowRegisterLocation(IRegistry& registry)
{
    return RegisterLocation(registry);
}

std::string RegisterDisplayName(std::string_view location)
{
    if (!IsServerLocation(location))
        return std::string(location);
    // Split by hand rather than as the client reads it: whatever stands
    // between the user's name and the last '@' before the host may be a
    // password, an '@' in it included, and is never shown; nor are the
    // parameters, which may hold one too.
    const std::string_view scheme = SchemeOf(location);
    std::string_view rest = location.substr(scheme.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t at = rest.substr(0, rest.find('/')).rfind('@');
    std::string shown(scheme);
    if (at != std::string_view::npos) {
        shown += rest.substr(0, std::min(at, rest.find(':')));
        shown += '@';
        rest.remove_prefix(at + 1);
    }
    shown += rest;
    return shown;
}
