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

// A field with the caption of the form control that fills it and its member
// in LicenseFields. The expiration (which may be absent) and the type (a
// number) have no text member; FieldText reads them.
struct LicenseFieldRow {
    EntryField field;
    std::string_view caption;
    std::string_view LicenseFields::*text;
};

// The first part of the table of the entry's fields, one row per field in
// order: what the builder needs. The form extends each row with the names the
// stored values, the command line and its input files give the field.
inline constexpr LicenseFieldRow kLicenseFieldRows[kEntryFieldCount] = {
    { EntryField::kFeature, "Feature Name", &LicenseFields::feature },
    { EntryField::kExpiration, "Expiration Date", nullptr },
    { EntryField::kCount, "Number of Licenses", &LicenseFields::count },
    { EntryField::kServerName, "Server Name", &LicenseFields::serverName },
    { EntryField::kServerHostId, "Server Host ID", &LicenseFields::serverHostId },
    { EntryField::kType, "License Type", nullptr },
    { EntryField::kHostId, "Node Locked Host ID", &LicenseFields::hostId },
    { EntryField::kVersion, "Version", &LicenseFields::version },
    { EntryField::kStartDate, "Start Date", &LicenseFields::startDate },
    { EntryField::kSharing, "License Sharing", &LicenseFields::sharing },
    { EntryField::kPort, "TCP Port", &LicenseFields::port },
    { EntryField::kSpxAddress, "SPX Address", &LicenseFields::spxAddress },
    { EntryField::kVendorName, "Vendor Name", &LicenseFields::vendorName },
    { EntryField::kDaemonPath, "Vendor Daemon Path", &LicenseFields::daemonPath },
    { EntryField::kVendorInfo, "Vendor Info (optional)", &LicenseFields::vendorInfo },
};

static_assert(
    [] {
        for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
            if (std::size_t(kLicenseFieldRows[i].field) != i)
                return false;
        }
        return true;
    }(),
    "the rows follow the order of EntryField");

constexpr const LicenseFieldRow& LicenseFieldRowOf(EntryField field)
{
    return kLicenseFieldRows[std::size_t(field)];
}

// The text of `row`'s field in `fields`: none for the type, and none for an
// absent expiration.
inline std::optional<std::string_view> FieldText(
    const LicenseFields& fields, const LicenseFieldRow& row)
{
    if (row.text)
        return fields.*row.text;
    if (row.field == EntryField::kExpiration)
        return fields.expiration;
    return std::nullopt;
}

// The same for `field`.
inline std::optional<std::string_view> FieldText(const LicenseFields& fields, EntryField field)
{
    return FieldText(fields, LicenseFieldRowOf(field));
}
