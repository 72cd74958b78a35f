// Where the register is, and opening it as every command does: the back end
// that the location names, with the pending writes of ended runs settled.
#pragma once

#include "register/IRegister.h"
#include "register/SqliteRegister.h"

#include "io/Result.h"

#include <memory>
#include <string>

// PELLAM_REGISTER when it is set and not empty; otherwise
// $XDG_DATA_HOME/pellam/register.db, or ~/.local/share/pellam/register.db
// when XDG_DATA_HOME is not set to an absolute path.
Result<std::string> RegisterLocation();

// Whether `location` names a register on a database server rather than a
// file (postgresql://... or postgres://...).
bool IsServerLocation(const std::string& location);

// Opens the register at `location` and settles the writes that ended runs
// left pending (when it may be written).
Result<std::unique_ptr<IRegister>> OpenRegister(
    const std::string& location, RegisterAccess access, const RegisterOpenOptions& options = {});
