// What the register keeps of one issued entry, and the rules that turn an
// entry's fields into the values it stores: the texts that `read` prints,
// the ISO expiration day the queries sort on, and the digest it finds equal
// entries by.
#pragma once

#include "license/LicenseFields.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the file of a record's write stands.
enum class RecordState {
    kPending, // recorded; the file is being written
    kIssued, // the file was written (or the entry was imported from one)
    kUnwritten, // the run that recorded it ended before its file appeared
    kUnconfirmed, // sent to standard output by a run that ended before it was done
};

std::string_view StateWord(RecordState state);
std::optional<RecordState> StateOfWord(std::string_view word);

// An entry's fields as a record keeps them, in the order of EntryField: each
// is the text that `pellam-cli read` prints for it (the type as its word,
// the sharing rule as its caption), and none where the entry's type does not
// use the field, or for the expiration of a permanent licence.
using RecordFields = std::array<std::optional<std::string>, kEntryFieldCount>;

inline const std::optional<std::string>& FieldOf(const RecordFields& fields, EntryField field)
{
    return fields[std::size_t(field)];
}

// The fields of an entry as the builder takes them, as a record keeps them.
RecordFields RecordFieldsOf(const LicenseFields& fields);

// The key that names a field in JSON and CSV, as `read` names it.
std::string_view RecordFieldKey(EntryField field);

// The host that a licence is tied to: the host id of a node-locked licence,
// the server's host id of a floating one; none for the others.
std::optional<std::string> HostKeyOf(const RecordFields& fields);

// The day an expiration text names, when it is a real date with a
// four-digit year (5-jan-2027). None for a permanent licence, and for a date
// a licence server might read otherwise (a two-digit year, no such day).
std::optional<std::chrono::sys_days> ExpirationDay(std::string_view text);

// The expiration day of a record's fields, as ExpirationDay reads it.
std::optional<std::chrono::sys_days> ExpirationDayOf(const RecordFields& fields);
// That day as ISO 8601, as a record keeps it (expires_on), or none.
std::optional<std::string> ExpiresOnOf(const RecordFields& fields);

// A day as ISO 8601 (2027-01-05), and back; the reading refuses any other
// form and days that do not exist.
std::string IsoDay(std::chrono::sys_days day);
std::optional<std::chrono::sys_days> ReadIsoDay(std::string_view text);

// A moment in UTC as the register keeps it: 2026-12-28T10:15:30Z.
std::string IsoMoment(std::chrono::system_clock::time_point moment);
// Whether `text` is such a moment, with a real day and time.
bool IsIsoMoment(std::string_view text);

// A digest of the fields that equal fields always share, kept with each
// record so that an entry's equals are found through an index. Different
// fields may share it too: a match is always confirmed field by field. The
// digest is stored, so its definition never changes: 64-bit FNV-1a over, for
// each field in order, one byte (0 absent, 1 present) and for a present one
// its length as 8 bytes, least significant first, and its bytes.
std::int64_t FieldsDigest(const RecordFields& fields);

struct IssuedRecord {
    std::int64_t id = 0;
    RecordFields fields;
    std::string lines; // the entry's lines as written, each ending in CR LF
    std::string file; // the absolute path written to, or "-" for standard output
    std::string customer;
    std::string issuedAt; // IsoMoment
    std::string user;
    std::string host;
    std::optional<std::int64_t> renews; // the record this one renews
    std::vector<std::int64_t> renewedBy; // the records that renew this one, oldest first
    RecordState state = RecordState::kIssued;
};
