// What the register says of an entry found in a licence file: issued as it
// stands, changed since it was issued (and how), or never issued.
#pragma once

#include "io/Result.h"
#include "register/IRegister.h"

#include <optional>
#include <string>
#include <vector>

enum class Verdict { kIssued, kChanged, kNeverIssued };

struct FieldChange {
    EntryField field;
    std::optional<std::string> issued; // none: the field was not written
    std::optional<std::string> found;
};

struct EntryVerdict {
    Verdict verdict = Verdict::kNeverIssued;
    // The record it matches, or for a changed entry the nearest one.
    std::optional<IssuedRecord> record;
    std::vector<FieldChange> changes; // issued → found, in the order of the fields
};

// The fields in which `found` differs from `issued`.
std::vector<FieldChange> FieldChanges(const RecordFields& issued, const RecordFields& found);

// Compares an entry's fields with the register. Equal fields make it issued
// (a record whose file was written preferred). Otherwise the nearest record
// is the one with the fewest different fields among those that share its
// feature name, or that share its host id or expiration day and differ in
// at most two fields; without one, the entry was never issued.
Result<EntryVerdict> VerifyEntry(IRegister& reg, const RecordFields& found);

// What `verdict` says, as it follows an entry's feature name in a line of
// the command line and of the window: ` issued (record 12, customer "acme",
// 2026-12-13)`, with the renewal that replaced it and a record whose file
// was taken for never written; ` changed since issued (nearest: ...): count
// 10 → 100, ...`; ` never issued`. Outside texts are made printable.
std::string VerdictText(const EntryVerdict& verdict);
