// The stored values of the Advanced and Optional pages and the vendor name:
// loading and saving them as the pages do, shared by the window and the
// command line.
#pragma once

#include "form/EntryFields.h"
#include "io/Result.h"
#include "settings/RegSettings.h"

#include <string>
#include <string_view>
#include <vector>

class IRegistry;

// The vendor name of an entry when none is stored.
inline constexpr std::string_view kUnknownVendor = "unknown";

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

// Reads "Start Date", "Vendor Data", "Version" and "License Sharing", falling
// back on the defaults; a stored start date that fails the date test is
// dropped, and the sharing choice follows the stored caption (None when it
// names no rule).
AdvancedSettings LoadAdvancedSettings(IRegistry& registry);

// Writes the values in one change of the settings: after a crash all of them
// are stored or none. A non-empty value is written. An empty value is removed
// from the store when its field held text as the page last loaded or saved it
// (`before`): the user emptied it, and the next load shows its default. An
// empty value that was empty before keeps whatever is stored. Returns 1 when
// the values are stored, 0 with `error` set to the reason otherwise.
int SaveAdvancedSettings(IRegistry& registry, const AdvancedSettings& values,
    const AdvancedSettings& before, std::string& error);
inline int SaveAdvancedSettings(
    IRegistry& registry, const AdvancedSettings& values, std::string& error)
{
    return SaveAdvancedSettings(registry, values, AdvancedSettings {}, error);
}

// Reads "TCP/IP Port", "SPX Address" and "Vendor Daemon"; absent ones are empty.
OptionalSettings LoadOptionalSettings(IRegistry& registry);

// As SaveAdvancedSettings, for the Optional page's three values.
int SaveOptionalSettings(IRegistry& registry, const OptionalSettings& values,
    const OptionalSettings& before, std::string& error);
inline int SaveOptionalSettings(
    IRegistry& registry, const OptionalSettings& values, std::string& error)
{
    return SaveOptionalSettings(registry, values, OptionalSettings {}, error);
}

// The stored "Vendor Name", or "unknown" when it is absent or empty.
std::string LoadVendorName(IRegistry& registry);

// Every value of the program's key, in stored order. Returns 1 (with no values
// when nothing has been saved yet), or 0 with `error` set when the settings
// cannot be read.
int ListStoredValues(IRegistry& registry, std::vector<StoredValue>& values, std::string& error);

// Whether the settings can be read: fine when they can or when nothing has
// been saved yet; otherwise the reason. Cheaper than listing every value.
Result<void> CheckStoredValuesReadable(IRegistry& registry);

// Stores `text` under `name` in the program's key, creating the key when it is
// missing. Returns 1, or 0 with `error` set.
int SetStoredValue(
    IRegistry& registry, std::string_view name, std::string_view text, std::string& error);

// Stores every value in one change of the settings: all of them or, after a
// failure or a crash, none. Returns 1, or 0 with `error` set.
int SetStoredValues(
    IRegistry& registry, const std::vector<StoredValue>& values, std::string& error);

// Removes the named values in one change, so that they fall back on their
// defaults; a name that is not stored is no failure. Returns 1, or 0 with
// `error` set.
int RemoveStoredValues(
    IRegistry& registry, const std::vector<std::string>& names, std::string& error);

// A value that the program reads, with the text it stands for when absent.
struct KnownStoredValue {
    std::string_view name;
    std::string_view defaultText;
};

// Every value that the pages or the command line read, in the order of the
// Advanced page, the Optional page, then the vendor name.
// The names are those of the table of the entry's fields.
inline constexpr KnownStoredValue kKnownStoredValues[] = {
    { EntryFieldRowOf(EntryField::kStartDate).storedName, "" },
    { EntryFieldRowOf(EntryField::kVendorInfo).storedName, "" },
    { EntryFieldRowOf(EntryField::kVersion).storedName, kDefaultVersion },
    { EntryFieldRowOf(EntryField::kSharing).storedName, "" },
    { EntryFieldRowOf(EntryField::kPort).storedName, "" },
    { EntryFieldRowOf(EntryField::kSpxAddress).storedName, "" },
    { EntryFieldRowOf(EntryField::kDaemonPath).storedName, "" },
    { EntryFieldRowOf(EntryField::kVendorName).storedName, kUnknownVendor },
};

// The row of `name` in any letter case, or null when the program reads no
// value of that name.
const KnownStoredValue* FindKnownStoredValue(std::string_view name);

// Why `text` would make a broken entry if stored under `name`: the rules
// `make` applies to the value in an entry (a blank inside a word or at its
// edge, a control character or a byte that is not UTF-8, a double quote in
// the vendor data, a date that is no date, a port that is not a number from
// 1 to 65535), and a sharing rule that is none of the five. Names that fill
// no field of the entry take any text.
Result<void> CheckStoredText(std::string_view name, std::string_view text);
