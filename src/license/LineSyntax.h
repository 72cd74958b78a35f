// The words of the licence-file line syntax that more than one part of the
// program reads or writes, and the words the command line and its inputs give
// the licence types.
#pragma once

#include "license/LicenseFields.h"

#include <array>
#include <optional>
#include <string_view>

inline constexpr std::string_view kServerWord = "SERVER";
inline constexpr std::string_view kDaemonWord = "DAEMON";
inline constexpr std::string_view kFeatureWord = "FEATURE";
// The options of a FEATURE line, each joined to its value.
inline constexpr std::string_view kSharingPrefix = "DUP_GROUP=";
inline constexpr std::string_view kHostIdPrefix = "HOSTID=";
inline constexpr std::string_view kVendorStringPrefix = "VENDOR_STRING=";
// The start field's prefix, and the word written when there is no start date.
inline constexpr std::string_view kStartPrefix = "start:";
// A SERVER line's address and port when it has an SPX address.
inline constexpr std::string_view kSpxPrefix = "SPX:";
inline constexpr std::string_view kTcpPrefix = "TCP:";
// The expiration of a licence that never expires.
inline constexpr std::string_view kPermanentDate = "1-jan-0";
// The months of a date, January first, as the program writes them; a reader
// takes them in any letter case.
inline constexpr std::array<std::string_view, 12> kMonthWords
    = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
// The host ids that stand for the Demo and Run Anywhere types.
inline constexpr std::string_view kDemoHostId = "DEMO";
inline constexpr std::string_view kAnyHostId = "ANY";

// The licence types by their number, as the command line's --type, its input
// files and `read` write them.
inline constexpr std::array<std::string_view, 4> kLicenseTypeWords
    = { "demo", "floating", "node-locked", "run-anywhere" };

// The word of `type`; "demo" for a number that is no type, as the builder
// writes such an entry with no host.
constexpr std::string_view LicenseTypeWord(LicenseType type)
{
    const auto index = std::size_t(type);
    return index < kLicenseTypeWords.size() ? kLicenseTypeWords[index] : kLicenseTypeWords[0];
}

// The type whose word equals `word` in any letter case, or none.
std::optional<LicenseType> FindLicenseTypeWord(std::string_view word);
