// What `make` says about an entry before it composes it: the fields the
// required-field rule misses, and the checker's findings, named by the flag
// or the input key that gives each field.
#pragma once

#include "cli/EntryReader.h"
#include "entry/EntryInput.h"
#include "io/Result.h"
#include "license/Finding.h"
#include "license/LicenseFields.h"

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

// Where an entry came from, for the start of its messages ("line 3: "). The
// text is made only when a message is written: a long input has an entry on
// every line.
struct EntryPlace {
    const IEntryReader* reader = nullptr; // none for an entry given by flags

    bool FromFile() const { return reader != nullptr; }
    // "line 3" for an entry of an input file; empty for flags.
    std::string Text() const;
};

// Writes "line 3: " for an entry of an input file, nothing for flags.
std::ostream& operator<<(std::ostream& out, EntryPlace place);

// How an entry reached `make`: flags name fields by their flags, input lines
// by their keys.
struct EntrySource {
    EntryPlace place;
    const EntryInput& entry;

    // Whether the entry gave `field` itself rather than taking the form's
    // stored value.
    bool Gives(EntryField field) const;
};

// The refusal of an entry that misses the fields `missing` (as MissingFields
// gives them), naming each ("needs --server-hostid for a floating licence").
Failure MissingFieldsFailure(const std::vector<EntryField>& missing, const EntrySource& source);

// How the refusal of an ISO date that is no date names its field, before the
// quoted date: "--expiration", or "\"expiration\":" for an input file.
std::string DateSubjectOf(EntryField field, const EntrySource& source);

// The refusal of an entry whose `field` holds a line break (or a NUL), which
// no --force writes, naming the field and its value.
Failure LineBreakFailure(EntryField field, const LicenseFields& fields, const EntrySource& source);

// The checker's findings about the entry, warnings and errors alike, each
// text naming its field and value by flag or key. `writesServerLines` says
// whether the entry brings the SERVER and DAEMON lines.
std::vector<Finding> EntryFindings(const LicenseFields& fields, bool writesServerLines,
    std::chrono::sys_days today, const EntrySource& source);
