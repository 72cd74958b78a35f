// The stored values of the Advanced and Optional pages and the vendor name:
// loading and saving them as the pages do, shared by the window and the
// command line.
#pragma once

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

// Writes the non-empty values; an empty one keeps what is stored. Returns 1
// when every write succeeded, 0 with `error` set to the reason otherwise.
int SaveAdvancedSettings(IRegistry& registry, const AdvancedSettings& values, std::string& error);

// Reads "TCP/IP Port", "SPX Address" and "Vendor Daemon"; absent ones are empty.
OptionalSettings LoadOptionalSettings(IRegistry& registry);

// As SaveAdvancedSettings, for the Optional page's three values.
int SaveOptionalSettings(IRegistry& registry, const OptionalSettings& values, std::string& error);

// The stored "Vendor Name", or "unknown" when it is absent or empty.
std::string LoadVendorName(IRegistry& registry);

// One stored value as the command line shows it: its name and its text (the
// data up to its first NUL).
struct StoredValue {
    std::string name;
    std::string text;
};

// Every value of the program's key, in stored order. Returns 1 (with no values
// when nothing has been saved yet), or 0 with `error` set when the settings
// cannot be read.
int ListStoredValues(IRegistry& registry, std::vector<StoredValue>& values, std::string& error);

// Stores `text` under `name` in the program's key, creating the key when it is
// missing. Returns 1, or 0 with `error` set.
int SetStoredValue(
    IRegistry& registry, std::string_view name, std::string_view text, std::string& error);
