// The licence file checker: reads a file's lines and says, line and column
// exact, what a licence server could not read as the vendor meant it
// (errors) and what is allowed but suspicious (warnings).
#pragma once

#include "check/Finding.h"
#include "check/LicenseReader.h"

#include "license/LicenseFields.h"

#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

// One entry of a licence file: a FEATURE line and, for a floating one, the
// SERVER and DAEMON lines before it.
struct LicenseEntry {
    std::size_t line = 0;
    const FeatureLine* feature = nullptr;
    const ServerLine* server = nullptr; // null for all but floating entries
    const DaemonLine* daemon = nullptr; // null for all but floating entries
};

// Checks the licence text `text` in one pass, appending its findings in the
// order of the lines. `today` is the day against which expiration dates are
// "already past". `onEntry`, when given, receives every FEATURE line whose
// fields could be read, with the texts still pointing into `text`.
void CheckLicenseText(std::string_view text, std::chrono::sys_days today,
    std::vector<Finding>& findings,
    const std::function<void(const LicenseEntry&)>& onEntry = nullptr);

// The field block that `make` would need to write `entry` again, with the
// sharing text as the builder takes it.
LicenseFields FieldsOfEntry(const LicenseEntry& entry);

// Checks the entry that `make` is about to compose from `fields`: the same
// rules as for a file, each finding naming its field. `writesServerLines`
// says whether this entry brings the window's SERVER and DAEMON lines. Each
// finding's text follows `subject(field)` and a blank.
void CheckEntryFields(const LicenseFields& fields, bool writesServerLines,
    std::chrono::sys_days today, const std::function<std::string(EntryField)>& subject,
    std::vector<Finding>& findings);

// Today in the local time zone.
std::chrono::sys_days LocalToday();
