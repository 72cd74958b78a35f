// Which register the window reads and records into, and the stored value
// "Register" with which a desk names a team's register on a database server.
#pragma once

#include "form/StoredForm.h"
#include "io/Result.h"

#include <string>
#include <string_view>

class IRegistry;

// The stored address, or the empty text when none is stored. Fails when the
// settings cannot be read.
Result<std::string> LoadRegisterAddress(IRegistry& registry);

// Why `address` may not be stored as the register's address: it is no
// postgresql:// (or postgres://) URI, it holds a blank or a control
// character, or it holds a password, which belongs in ~/.pgpass or
// PGPASSWORD and never in the settings file. The empty text is allowed: it
// stands for the register file of this desk.
Result<void> CheckRegisterAddress(std::string_view address);

// Checks `address` and stores it; the empty text removes the stored value.
Result<void> SaveRegisterAddress(IRegistry& registry, const std::string& address);

// Where the window's register is: PELLAM_REGISTER when it is set, then the
// stored address, then this desk's register file. A stored address that
// cannot be read is a failure rather than a silent switch to another
// register.
Result<std::string> WindowRegisterLocation(IRegistry& registry);

// How a message names the register at `location`: a file by its path, a
// server by its address without the password and the parameters
// (postgresql://desk@db.example:5432/pellam).
std::string RegisterDisplayName(std::string_view location);
