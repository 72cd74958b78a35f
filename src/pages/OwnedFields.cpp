// An entry's fields with texts of their own.
#include "pages/OwnedFields.h"

#include "check/LicenseChecker.h"
#include "entry/EntryInput.h"
#include "entry/SharingRule.h"

#include <chrono>
#include <vector>

namespace {

// An absent field gives the empty text.
std::string TextOf(const RecordFields& fields, EntryField field)
{
    return FieldOf(fields, field).value_or(std::string());
}

// The sharing text of the FEATURE line in `lines`, when they can be read.
std::optional<std::string> SharingOfLines(std::string_view lines)
{
    // Only the first entry the checker reports is taken. Its findings are collected and dropped,
    // and the default day stands as today because only the sharing text is read. If no entry is
    // reported, the result stays empty.
    std::optional<std::string> sharing;
    std::vector<Finding> findings;
    CheckLicenseText(
        lines, std::chrono::sys_days(), findings, [&sharing](const LicenseEntry& entry) {
            if (!sharing)
                sharing = std::string(FieldsOfEntry(entry).sharing);
        });
    return sharing;
}

// The sharing text of a rule's caption ("User" gives DUP_GROUP=U); a caption
// of no rule is the text itself.
std::string SharingOfCaption(const std::string& caption)
{
    // A negative choice means that no rule has this caption; the caption is then kept as the
    // sharing text itself.
    const int choice = FindSharingChoice(caption);
    if (choice < 0)
        return caption;
    std::string text;
    MakeSharingText(choice, &text);
    return text;
}

} // namespace

// Each borrowed text of `f` is copied into a member, so the object stays valid after `f`'s owners
// change. An expiration is kept only when `f` has one, so a permanent licence stays permanent.
COwnedFields::COwnedFields(const LicenseFields& f)
    : m_feature(f.feature)
    , m_count(f.count)
    , m_serverName(f.serverName)
    , m_serverHostId(f.serverHostId)
    , m_type(f.type)
    , m_hostId(f.hostId)
    , m_version(f.version)
    , m_startDate(f.startDate)
    , m_sharing(f.sharing)
    , m_port(f.port)
    , m_spxAddress(f.spxAddress)
    , m_vendorName(f.vendorName)
    , m_daemonPath(f.daemonPath)
    , m_vendorInfo(f.vendorInfo)
{
    if (f.expiration)
        m_expiration = std::string(*f.expiration);
}

COwnedFields COwnedFields::OfRecord(const RecordFields& fields, std::string_view lines)
{
    COwnedFields owned;
    owned.m_feature = TextOf(fields, EntryField::kFeature);
    owned.m_expiration = FieldOf(fields, EntryField::kExpiration);
    owned.m_count = TextOf(fields, EntryField::kCount);
    owned.m_serverName = TextOf(fields, EntryField::kServerName);
    owned.m_serverHostId = TextOf(fields, EntryField::kServerHostId);
    // A type word that cannot be parsed falls back to kDemo.
    owned.m_type = ParseLicenseType(TextOf(fields, EntryField::kType)).value_or(kDemo);
    owned.m_hostId = TextOf(fields, EntryField::kHostId);
    owned.m_version = TextOf(fields, EntryField::kVersion);
    owned.m_startDate = TextOf(fields, EntryField::kStartDate);
    // A record without a sharing field keeps the empty sharing text, so its lines are not read.
    if (const std::optional<std::string>& sharing = FieldOf(fields, EntryField::kSharing)) {
        const std::optional<std::string> written = SharingOfLines(lines);
        owned.m_sharing = written ? *written : SharingOfCaption(*sharing);
    }
    owned.m_port = TextOf(fields, EntryField::kPort);
    owned.m_spxAddress = TextOf(fields, EntryField::kSpxAddress);
    owned.m_vendorName = TextOf(fields, EntryField::kVendorName);
    owned.m_daemonPath = TextOf(fields, EntryField::kDaemonPath);
    owned.m_vendorInfo = TextOf(fields, EntryField::kVendorInfo);
    return owned;
}

// Each field of the result points into a member, so the view must not outlive this object or any
// change to it made through SetExpiration.
LicenseFields COwnedFields::View() const
{
    LicenseFields f;
    f.feature = m_feature;
    if (m_expiration)
        f.expiration = std::string_view(*m_expiration);
    f.count = m_count;
    f.serverName = m_serverName;
    f.serverHostId = m_serverHostId;
    f.type = m_type;
    f.hostId = m_hostId;
    f.version = m_version;
    f.startDate = m_startDate;
    f.sharing = m_sharing;
    f.port = m_port;
    f.spxAddress = m_spxAddress;
    f.vendorName = m_vendorName;
    f.daemonPath = m_daemonPath;
    f.vendorInfo = m_vendorInfo;
    return f;
}
