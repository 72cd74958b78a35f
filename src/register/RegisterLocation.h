// Where the register is, and opening it as every command does: the back end
// that the location names (a file, or a PostgreSQL server), with the
// pending writes of ended runs settled.
#pragma once

#include "io/Result.h"
#include "register/IRegister.h"
#include "register/SqliteRegister.h"
#include "server/PostgresAddress.h"

#include <memory>
#include <string>

class IRegistry;

// Where the register is: PELLAM_REGISTER when it is set and not empty;
// otherwise the stored value "Register" when it is stored and not empty;
// otherwise $XDG_DATA_HOME/pellam/register.db, or
// ~/.local/share/pellam/register.db when XDG_DATA_HOME is not set to an
// absolute path. Either may name a file or a server (postgresql://...). A
// stored value that holds a password is refused, and so is a settings file
// that cannot be read: the register it names cannot be told then, and
// another one would be used in its place.
Result<std::string> RegisterLocation(IRegistry& registry);

// The same with the user's own settings file.
Result<std::string> RegisterLocation();

// Opens the register at `location` and settles the writes that ended runs
// left pending (when it may be written).
Result<std::unique_ptr<IRegister>> OpenRegister(
    const std::string& location, RegisterAccess access, const RegisterOpenOptions& options = {});
