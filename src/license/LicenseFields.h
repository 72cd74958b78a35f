// The values of one licence entry, as the form hands them to the builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The licence type, numbered as the radio buttons of the Basic page set it.
enum LicenseType : std::int32_t {
    kDemo = 0,
    kFloating = 1,
    kNodeLocked = 2,
    kRunAnywhere = 3,
};

// Texts are borrowed for one AddEntry call and are bytes (UTF-8 here), copied
// into the entry as they stand. Only the expiration may be absent: a permanent
// licence. The members keep the order in which the form fills them.
struct LicenseFields {
    std::string_view feature;
    std::optional<std::string_view> expiration;
    std::string_view count;
    std::string_view serverName;
    std::string_view serverHostId;
    LicenseType type = kDemo;
    std::string_view hostId;
    std::string_view version;
    std::string_view startDate;
    std::string_view sharing;
    std::string_view port;
    std::string_view spxAddress;
    std::string_view vendorName;
    std::string_view daemonPath;
    std::string_view vendorInfo;
};

// The fields of an entry, in the order of LicenseFields.
enum class EntryField {
    kFeature,
    kExpiration,
    kCount,
    kServerName,
    kServerHostId,
    kType,
    kHostId,
    kVersion,
    kStartDate,
    kSharing,
    kPort,
    kSpxAddress,
    kVendorName,
    kDaemonPath,
    kVendorInfo,
};
inline constexpr std::size_t kEntryFieldCount = 15;
