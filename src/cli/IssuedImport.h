// `pellam-cli issued import`: recording licence files issued before the
// register existed, and taking over another register's `issued --json`
// export.
#pragma once

#include "io/Result.h"
#include "license/Finding.h"
#include "register/IRegister.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ImportedRecords {
    std::size_t added = 0;
    std::size_t known = 0; // already in the register: nothing new recorded
};

// Whether `text` reads as JSON Lines (its first non-blank character opens an
// object) rather than as a licence file.
bool LooksLikeJsonLines(std::string_view text);

// Records the entries of the licence file at `path` (its text `text`) in
// one transaction: the customer is the file's name without its extension,
// the time its modification time. A file with errors records nothing: they
// are appended to `findings`, and the result is ok with nothing added.
Result<ImportedRecords> ImportLicenseFile(IRegister& reg, const std::string& path,
    std::string_view text, std::chrono::sys_days today, std::vector<Finding>& findings);

// Records the records of an `issued --json` export in one transaction,
// keeping their files, customers, times, users, hosts and the links between
// renewals (the register gives them ids of its own). Records already in the
// register (the same lines for the same file) are not recorded again. A
// line that is no record fails the whole import as bad input, with its line.
Result<ImportedRecords> ImportIssuedExport(
    IRegister& reg, std::string_view name, std::string_view text);
