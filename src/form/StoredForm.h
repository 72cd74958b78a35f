// The stored values of the Advanced and Optional pages and the vendor name:
// loading and saving them as the pages do, shared by the window and the
// command line.
#pragma once

#include "entry/EntryFields.h"
#include "entry/EntryInput.h"
#include "io/Result.h"
#include "license/FieldRules.h"
#include "settings/RegSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IRegistry;

// The Advanced page's values.
struct AdvancedSettings {
    std::string startDate;
    std::string vendorInfo;
    std::string version;
    std::string sharingCaption; // the caption of the chosen sharing rule, as stored
    int sharingChoice = 0; // 0 None, 1 User, 2 Host, 3 User and Host, 4 Site
};

// The Optional page's values.
struct OptionalSettings {
    std::string port;
    std::string spxAddress;
    std::string daemonPath;
};

// Every value the form reads, as one load gives them.
struct StoredFormValues {
    AdvancedSettings advanced;
    OptionalSettings optional;
    std::string vendorName;
};

// Reads every value the form takes from the settings through one opening of
// the key, falling back on the defaults: "Start Date", "Vendor Data",
// "Version" and "License Sharing" on the Advanced page's defaults (a stored
// start date that fails the date test is dropped, and the sharing choice
// follows the stored caption, None when it names no rule), the Optional
// page's values on the empty text, the vendor name on "unknown" (also when it
// is stored empty). Nothing saved yet gives the defaults; a failure says why
// the settings cannot be read (a damaged file, one out of reach).
Result<StoredFormValues> LoadStoredFormValues(IRegistry& registry);

// The values as LoadStoredFormValues gives them, or their defaults when the
// settings cannot be read: what the pages start with.
AdvancedSettings LoadAdvancedSettings(IRegistry& registry);
OptionalSettings LoadOptionalSettings(IRegistry& registry);
std::string LoadVendorName(IRegistry& registry);

// The form's values for entries that give none, from one load of the
// settings; when they cannot be read, the defaults and the reason, for a
// warning.
struct LoadedFormDefaults {
    FormDefaults defaults;
    std::optional<Failure> unreadable;
};
LoadedFormDefaults LoadFormDefaults(IRegistry& registry);

// Writes the values in one change of the settings: after a crash all of them
// are stored or none. A non-empty value is written. An empty value is removed
// from the store when its field held text as the page last loaded or saved it
// (`before`): the user emptied it, and the next load shows its default. An
// empty value that was empty before keeps whatever is stored.
Result<void> SaveAdvancedSettings(
    IRegistry& registry, const AdvancedSettings& values, const AdvancedSettings& before = {});

// As SaveAdvancedSettings, for the Optional page's three values.
Result<void> SaveOptionalSettings(
    IRegistry& registry, const OptionalSettings& values, const OptionalSettings& before = {});

// Every value of the program's key, in stored order (none when nothing has
// been saved yet); fails when the settings cannot be read.
Result<std::vector<StoredValue>> ListStoredValues(IRegistry& registry);

// Stores every value in one change of the settings: all of them or, after a
// failure or a crash, none.
Result<void> SetStoredValues(IRegistry& registry, const std::vector<StoredValue>& values);

// Removes the named values in one change, so that they fall back on their
// defaults; a name that is not stored is no failure.
Result<void> RemoveStoredValues(IRegistry& registry, const std::vector<std::string>& names);

// A value that the program reads, with the text it stands for when absent.
struct KnownStoredValue {
    std::string_view name;
    std::string_view defaultText;
};

// The name under which `field` is stored, from the table of the entry's
// fields.
constexpr std::string_view StoredNameOf(EntryField field)
{
    return EntryFieldRowOf(field).storedName;
}

// The row of a value the program reads: the Advanced page's values default
// as the settings store's defaults table says, the others to `fallback`.
constexpr KnownStoredValue KnownRow(EntryField field, std::string_view fallback = {})
{
    return { StoredNameOf(field), DefaultSetting(StoredNameOf(field)).value_or(fallback) };
}

// The stored value that names the register of issued licences: a file, or
// a PostgreSQL server (postgresql://...). Empty, or not stored, the register
// is the file in the user's data folder.
inline constexpr std::string_view kRegisterValueName = "Register";

// Every value that the pages or the command line read, in the order of the
// Advanced page, the Optional page, the vendor name, then the register.
inline constexpr KnownStoredValue kKnownStoredValues[] = {
    KnownRow(EntryField::kStartDate),
    KnownRow(EntryField::kVendorInfo),
    KnownRow(EntryField::kVersion),
    KnownRow(EntryField::kSharing),
    KnownRow(EntryField::kPort),
    KnownRow(EntryField::kSpxAddress),
    KnownRow(EntryField::kDaemonPath),
    KnownRow(EntryField::kVendorName, kDefaultVendorName),
    { kRegisterValueName, {} },
};

// The row of `name` in any letter case, or null when the program reads no
// value of that name.
const KnownStoredValue* FindKnownStoredValue(std::string_view name);

// Why `text` would make a broken entry if stored under `name`: the rules
// `make` applies to the value in an entry (a blank inside a word or at its
// edge, a control character or a byte that is not UTF-8, a double quote in
// the vendor data, a date that is no date, a port that is not a number from
// 1 to 65535), and a sharing rule that is none of the five. "Register" takes
// a postgresql:// address without a password, or the absolute path of a
// file; its refusals never repeat the text, which may hold a password. Other
// names that fill no field of the entry take any text.
Result<void> CheckStoredText(std::string_view name, std::string_view text);

// The text of a stored value as a listing shows it: a password in a stored
// "Register" address (which only a hand edit can put there) is replaced by
// asterisks; every other text as it is.
std::string ShownStoredText(std::string_view name, std::string_view text);
