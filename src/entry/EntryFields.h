// The table of the entry's fields: for each, its caption and member in the
// builder's field block, the stored value that gives its default, its flag on
// the command line and the key that names it in JSON Lines and CSV input.
// The readers of those inputs, the command line's flags and the settings
// listing are all driven from it.
#pragma once

#include "entry/EntryInput.h"
#include "io/Result.h"
#include "license/LicenseFields.h"
#include "text/AsciiCase.h"
#include "text/ByteBlocks.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// How a field's value is given.
enum class FieldInput {
    kText, // any text
    kNumber, // a text; in JSON a number is taken as it is written
    kExpiration, // a date text; JSON null stands for a permanent licence
    kType, // a licence type word, or its number 0 to 3
    kSharing, // a sharing rule
};

struct EntryFieldRow {
    // The field, whose row in kLicenseFieldRows holds its caption and its
    // member in LicenseFields; none for the number of days, which is no field
    // of the entry but gives its expiration, and for the keys of a batch
    // (the customer and the file), which say where the entry goes.
    std::optional<EntryField> field;
    std::string_view storedName; // the stored value it defaults to; empty when none
    std::string_view flag; // on the command line; empty for a key of the input alone
    std::string_view placeholder; // the flag's value in the help
    std::string_view help;
    std::string_view key; // in JSON Lines and CSV input
    FieldInput input;
    // Where an entry keeps the given text; null for the type and the sharing
    // rule, which are kept as what they choose.
    std::optional<std::string_view> EntryInput::*text;
};

inline constexpr EntryFieldRow kEntryFieldTable[] = {
    { EntryField::kFeature, {}, "--feature", "NAME", "Feature name", "feature", FieldInput::kText,
        &EntryInput::feature },
    { EntryField::kExpiration, {}, "--expiration", "DATE",
        "Expiration date, d-mmm-yyyy or yyyy-mm-dd", "expiration", FieldInput::kExpiration,
        &EntryInput::expiration },
    { std::nullopt, {}, "--days", "N", "Expire N days from today", "days", FieldInput::kNumber,
        &EntryInput::days },
    { EntryField::kCount, {}, "--count", "N", "Number of licences (floating)", "count",
        FieldInput::kNumber, &EntryInput::count },
    { EntryField::kServerName, {}, "--server-name", "HOST", "Server name (floating)", "serverName",
        FieldInput::kText, &EntryInput::serverName },
    { EntryField::kServerHostId, {}, "--server-hostid", "ID", "Server host id (floating)",
        "serverHostId", FieldInput::kText, &EntryInput::serverHostId },
    { EntryField::kType, {}, "--type", "TYPE",
        "demo (default), floating, node-locked or run-anywhere", "type", FieldInput::kType,
        nullptr },
    { EntryField::kHostId, {}, "--hostid", "ID", "Host id (node-locked)", "hostId",
        FieldInput::kText, &EntryInput::hostId },
    { EntryField::kVersion, "Version", "--version", "VERSION",
        "Feature version (default: the stored one)", "version", FieldInput::kNumber,
        &EntryInput::version },
    { EntryField::kStartDate, "Start Date", "--start-date", "DATE",
        "Start date, d-mmm-yyyy or yyyy-mm-dd, or today", "startDate", FieldInput::kText,
        &EntryInput::startDate },
    { EntryField::kSharing, "License Sharing", "--sharing", "RULE",
        "none, user, host, user-and-host or site (floating)", "sharing", FieldInput::kSharing,
        nullptr },
    { EntryField::kPort, "TCP/IP Port", "--port", "N", "TCP port of the licence server", "port",
        FieldInput::kNumber, &EntryInput::port },
    { EntryField::kSpxAddress, "SPX Address", "--spx", "ADDRESS",
        "SPX address of the licence server", "spxAddress", FieldInput::kText,
        &EntryInput::spxAddress },
    { EntryField::kVendorName, "Vendor Name", "--vendor", "NAME",
        "Vendor name (default: the stored one)", "vendorName", FieldInput::kText,
        &EntryInput::vendorName },
    { EntryField::kDaemonPath, "Vendor Daemon", "--daemon-path", "PATH",
        "Path of the vendor daemon", "daemonPath", FieldInput::kText, &EntryInput::daemonPath },
    { EntryField::kVendorInfo, "Vendor Data", "--vendor-info", "TEXT",
        "Vendor information (VENDOR_STRING)", "vendorInfo", FieldInput::kText,
        &EntryInput::vendorInfo },
    { std::nullopt, {}, {}, {}, "The customer the register records the entry for", "customer",
        FieldInput::kText, &EntryInput::customer },
    { std::nullopt, {}, {}, {}, "The licence file the entry goes to", "file", FieldInput::kText,
        &EntryInput::file },
};

// Whether the row is a key of a batch's input alone, without a flag of its
// own.
constexpr bool IsBatchKey(const EntryFieldRow& row)
{
    return row.flag.empty();
}

// Each field has exactly one row, and no two rows share a key or a flag: a
// second row would never be reached.
static_assert(
    [] {
        constexpr std::size_t n = std::size(kEntryFieldTable);
        for (std::size_t f = 0; f < kEntryFieldCount; ++f) {
            std::size_t rows = 0;
            for (const EntryFieldRow& row : kEntryFieldTable)
                rows += row.field == EntryField(f) ? 1 : 0;
            if (rows != 1)
                return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                if (kEntryFieldTable[i].key == kEntryFieldTable[j].key
                    || (!kEntryFieldTable[i].flag.empty()
                        && kEntryFieldTable[i].flag == kEntryFieldTable[j].flag))
                    return false;
            }
        }
        return true;
    }(),
    "one row per field, keys and flags unique");

// A row keeps a text exactly when it is no type or sharing word, which
// SetEntryChoice takes.
static_assert(
    [] {
        for (const EntryFieldRow& row : kEntryFieldTable) {
            const bool choice = row.input == FieldInput::kType || row.input == FieldInput::kSharing;
            if (choice == (row.text != nullptr))
                return false;
        }
        return true;
    }(),
    "a text member for every row but the type and the sharing rule");

// The caption of a row's field in the window; empty for a row without a field.
constexpr std::string_view EntryCaption(const EntryFieldRow& row)
{
    return row.field ? LicenseFieldRowOf(*row.field).caption : std::string_view();
}

// A CSV header names a field by its key or its caption in any letter case, so
// no name of one row may read, in some case, as a name of another.
static_assert(
    [] {
        for (const EntryFieldRow& a : kEntryFieldTable) {
            for (const EntryFieldRow& b : kEntryFieldTable) {
                if (&a == &b)
                    continue;
                for (std::string_view nameA : { a.key, EntryCaption(a) }) {
                    for (std::string_view nameB : { b.key, EntryCaption(b) }) {
                        if (!nameA.empty() && EqualsIgnoringCase(nameA, nameB))
                            return false;
                    }
                }
            }
        }
        return true;
    }(),
    "every key and caption names one row");

// A JSON Lines input names a field by its key on every member of every line,
// so a key is found with one comparison: its length and its first and last
// letters pick a slot of a small table, which holds the row of the one key
// that can be there. The multiplier that spreads the keys of the table over
// slots of their own is found when the program is compiled.
namespace entry_keys {

inline constexpr std::size_t kSlotCount = 64;

constexpr std::size_t SlotOf(std::string_view key, std::size_t multiplier)
{
    const auto first = std::size_t(static_cast<unsigned char>(key.front()));
    const auto last = std::size_t(static_cast<unsigned char>(key.back()));
    return (first + (last + key.size() * multiplier) * multiplier) % kSlotCount;
}

struct Slots {
    std::size_t multiplier = 0;
    std::array<signed char, kSlotCount> rows {}; // a row of kEntryFieldTable, or -1
};

constexpr Slots FindSlots()
{
    for (std::size_t multiplier = 1; multiplier < 1000; ++multiplier) {
        // Not named "slots", which Qt's headers define away.
        Slots table { multiplier, {} };
        table.rows.fill(-1);
        bool apart = true;
        for (std::size_t i = 0; apart && i < std::size(kEntryFieldTable); ++i) {
            signed char& slot = table.rows[SlotOf(kEntryFieldTable[i].key, multiplier)];
            apart = slot < 0;
            slot = static_cast<signed char>(i);
        }
        if (apart)
            return table;
    }
    return {};
}

inline constexpr Slots kSlots = FindSlots();
static_assert(kSlots.multiplier != 0, "every key of the table in a slot of its own");

} // namespace entry_keys

// The row whose input key is `key` (compared exactly), or null: how JSON
// Lines names a field.
inline const EntryFieldRow* FindEntryKey(std::string_view key)
{
    if (key.empty())
        return nullptr;
    const int row = entry_keys::kSlots.rows[entry_keys::SlotOf(key, entry_keys::kSlots.multiplier)];
    if (row < 0 || !SameText(kEntryFieldTable[row].key, key))
        return nullptr;
    return &kEntryFieldTable[row];
}

// The row that a CSV header cell names: its key or the caption the window
// shows for the field ("Feature Name"), either in any letter case; or null.
const EntryFieldRow* FindEntryHeader(std::string_view name);

// Which names a misspelt key is compared with for a suggestion: the keys
// alone, or the keys and the window's captions.
enum class KeyNames {
    kKeys,
    kKeysAndCaptions,
};

// The known name nearest to `name`, as the table spells it, when it is near
// enough to be what was meant ("expiry" gives "expiration"); none otherwise.
std::optional<std::string_view> NearestEntryKey(std::string_view name, KeyNames names);

// "unknown key "NAME"", followed by "; did you mean "KEY"?" when a known name
// is near: the reason an input gives for a name it does not know.
std::string UnknownKeyReason(std::string_view name, KeyNames names);

// The row of `field`.
constexpr const EntryFieldRow& EntryFieldRowOf(EntryField field)
{
    for (const EntryFieldRow& row : kEntryFieldTable) {
        if (row.field == field)
            return row;
    }
    // Every field has its row, so this is never reached; in a constant
    // expression it fails to compile.
    throw "no row for the field";
}

// Takes the type or sharing word `text` as the choice of `row` in `entry`.
// Fails, with a reason that does not name the flag or key, when the word
// names nothing.
Result<void> SetEntryChoice(EntryInput& entry, const EntryFieldRow& row, std::string_view text);

// Takes `text` as the value of `row` in `entry`; the text is borrowed. Fails
// as SetEntryChoice does for a type or sharing word. Inline, since a long
// input sets a text on every key of every line.
inline Result<void> SetEntryValue(
    EntryInput& entry, const EntryFieldRow& row, std::string_view text)
{
    if (!row.text)
        return SetEntryChoice(entry, row, text);
    entry.*row.text = text;
    return {};
}
