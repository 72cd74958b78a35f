// A licence file's entries as the register sees them: each entry's fields as
// a record keeps them, and the lines it was written with.
#pragma once

#include "license/Finding.h"
#include "register/IssuedRecord.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct LicenseFileEntry {
    std::size_t line = 0; // the FEATURE line, counting from 1
    RecordFields fields;
    // The FEATURE line and, for the first floating entry after them, the
    // SERVER and DAEMON lines, as they stand in the file, each ending in
    // CR LF: the lines the builder writes for that entry.
    std::string lines;
};

// Reads `text` as `check` does, appending its findings, and hands each entry
// whose fields could be read to `onEntry`.
void ReadLicenseFileEntries(std::string_view text, std::chrono::sys_days today,
    std::vector<Finding>& findings, const std::function<void(const LicenseFileEntry&)>& onEntry);
