// The register's place, and the one way the commands open it.
#include "register/RegisterLocation.h"

#include "register/PendingWrites.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

Result<std::string> RegisterLocation()
{
    const char* named = std::getenv("PELLAM_REGISTER");
    if (named != nullptr && named[0] != '\0')
        return std::string(named);
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* entry = ::getpwuid(::geteuid());
            home = entry != nullptr ? entry->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/')
            return Fail("the register has no place: HOME is not set; PELLAM_REGISTER names its "
                        "file");
        base = std::string(home) + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/")
        base.clear();
    return base + "/pellam/register.db";
}

bool IsServerLocation(const std::string& location)
{
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

Result<std::unique_ptr<IRegister>> OpenRegister(
    const std::string& location, RegisterAccess access, const RegisterOpenOptions& options)
{
    if (IsServerLocation(location)) {
        // The server's address may hold a password: it is not repeated.
        Failure failure = access == RegisterAccess::kWrite ? Fail("") : FailInput("");
        failure.reason = "PELLAM_REGISTER names a register on a PostgreSQL server, which this "
                         "version of Pellam cannot use; name a file instead";
        return failure;
    }
    Result<std::unique_ptr<CSqliteRegister>> opened
        = CSqliteRegister::Open(location, access, options);
    if (!opened)
        return opened.failure();
    std::unique_ptr<IRegister> reg = std::move(*opened);
    if (reg->IsWritable()) {
        // Settling is a courtesy to the listing: a register that cannot be
        // written now is still read, and a later run settles.
        (void)SettlePendingWrites(*reg, ThisProcess());
    }
    return reg;
}
