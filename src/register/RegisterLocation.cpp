// The register's place, and the one way the commands open it.
#include "register/RegisterLocation.h"

#include "form/StoredForm.h"
#include "io/Directories.h"
#include "register/PendingWrites.h"
#include "register/PostgresRegister.h"
#include "settings/HiveRegistry.h"
#include "settings/RegSettings.h"
#include "text/Printable.h"

#include <cstdlib>

namespace {

Result<std::string> DefaultRegisterFile()
{
    const std::optional<std::string> base = UserBaseFolder("XDG_DATA_HOME", ".local/share");
    if (!base)
        return Fail("the register has no place: HOME is not set; PELLAM_REGISTER names its file");
    return *base + "/pellam/register.db";
}

// The stored value "Register", none when it is not stored (or stored empty).
Result<std::optional<std::string>> StoredRegister(IRegistry& registry)
{
    CRegSettings store(registry);
    if (!store.IsOpen()) {
        Result<bool> opened = store.OpenKey(false);
        if (!opened) {
            Failure failure = std::move(opened).failure();
            failure.reason = "the settings cannot be read, so the register they name (the stored "
                             "value \"Register\") is not known: "
                + failure.reason + "; repair them, or name the register in PELLAM_REGISTER";
            failure.kind = FailureKind::kBadInput;
            return failure;
        }
        if (!*opened)
            return std::optional<std::string>(); // nothing saved yet
    }
    const char* text = nullptr;
    if (!store.ReadValue(kRegisterValueName, text) || text[0] == '\0')
        return std::optional<std::string>();
    return std::optional<std::string>(text);
}

} // namespace

Result<std::string> RegisterLocation(IRegistry& registry)
{
    const char* named = std::getenv("PELLAM_REGISTER");
    if (named != nullptr && named[0] != '\0')
        return std::string(named);
    Result<std::optional<std::string>> stored = StoredRegister(registry);
    if (!stored)
        return stored.failure();
    if (*stored) {
        // A password stored by hand is not used: the settings file is no
        // place for it, and using it would keep it there.
        if (std::optional<std::string> refusal = StoredRegisterRefusal(**stored))
            return FailInput("the stored value \"Register\" cannot be used: " + *refusal
                + " (`pellam-cli settings set Register ...` stores another)");
        return **stored;
    }
    return DefaultRegisterFile();
}

Result<std::string> RegisterLocation()
{
    const std::string hive = DefaultHivePath();
    if (hive.empty()) {
        // No home to keep settings in: none are stored.
        const char* named = std::getenv("PELLAM_REGISTER");
        if (named != nullptr && named[0] != '\0')
            return std::string(named);
        return DefaultRegisterFile();
    }
    CHiveRegistry registry(hive);
    return RegisterLocation(registry);
}

Result<std::unique_ptr<IRegister>> OpenRegister(
    const std::string& location, RegisterAccess access, const RegisterOpenOptions& options)
{
    std::unique_ptr<IRegister> reg;
    if (IsServerLocation(location)) {
        CPostgresRegister::Options serverOptions;
        serverOptions.lockTimeout = options.busyTimeout;
        Result<std::unique_ptr<CPostgresRegister>> opened
            = CPostgresRegister::Open(location, access == RegisterAccess::kWrite, serverOptions);
        if (!opened)
            return opened.failure();
        reg = std::move(*opened);
    } else {
        Result<std::unique_ptr<CSqliteRegister>> opened
            = CSqliteRegister::Open(location, access, options);
        if (!opened)
            return opened.failure();
        reg = std::move(*opened);
    }
    if (reg->IsWritable()) {
        // Settling is a courtesy to the listing: a register that cannot be
        // written now is still read, and a later run settles.
        (void)SettlePendingWrites(*reg, ThisProcess());
    }
    return reg;
}
