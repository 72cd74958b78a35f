// What `make` says about an entry before it composes it: the fields the
// required-field rule misses, and the checker's findings, named by the flag
// or the input key that gives each field.
#pragma once

#include "cli/EntryReader.h"
#include "form/EntryInput.h"
#include "license/LicenseFields.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

// Where an entry came from, for the start of its messages ("line 3: "). The
// text is made only when a message is written: a long input has an entry on
// every line.
struct EntryPlace {
    const IEntryReader* reader = nullptr; // none for an entry given by flags

    bool FromFile() const { return reader != nullptr; }
};

// Writes "line 3: " for an entry of an input file, nothing for flags.
std::ostream& operator<<(std::ostream& out, EntryPlace place);

// How an entry reached `make`: flags name fields by their flags, input lines
// by their keys; `given` tells whether the entry gave a field itself rather
// than taking the form's stored value.
struct EntrySource {
    EntryPlace place;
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
