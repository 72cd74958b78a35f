// What `make` says about an entry before it composes it: the fields the
// required-field rule misses, and the checker's findings, named by the flag
// or the input key that gives each field.
#pragma once

#include "form/EntryInput.h"
#include "license/LicenseFields.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

// How an entry reached `make`: flags name fields by their flags, input lines
// by their keys; `given` tells whether the entry gave a field itself rather
// than taking the form's stored value.
struct EntrySource {
    bool fromFile = false;
    std::string where; // "line 3: " for an input line; empty for flags
    std::function<bool(EntryField)> given;
};

// Prints the fields that the required-field rule misses and returns false
// when there are any; returns true otherwise.
bool ReportMissingFields(const LicenseFields& fields, const EntrySource& source, std::ostream& err);

// Prints the checker's findings about the entry, warnings and errors alike.
// Returns false when an error refuses the entry, unless `force`.
// `writesServerLines` says whether the entry brings the SERVER and DAEMON
// lines.
bool ReportEntryFindings(const LicenseFields& fields, bool writesServerLines, bool force,
    std::chrono::sys_days today, const EntrySource& source, std::ostream& err);

// Whether `entry` gives `field` itself rather than taking the form's value.
bool IsFieldGiven(const EntryInput& entry, EntryField field);
