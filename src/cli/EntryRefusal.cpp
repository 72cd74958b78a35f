// The refusals and warnings of `make` for one entry.
#include "cli/EntryRefusal.h"

#include "license/FieldRules.h"
#include "check/LicenseChecker.h"

#include "form/EntryFields.h"

#include <ostream>
#include <vector>

namespace {

std::string FieldName(EntryField field, const EntrySource& source)
{
    const EntryFieldRow& row = EntryFieldRowOf(field);
    return source.place.FromFile() ? Quote(row.key) : std::string(row.flag);
}

std::string_view FieldValue(const LicenseFields& f, EntryField field)
{
    switch (field) {
    case EntryField::kFeature:
        return f.feature;
    case EntryField::kExpiration:
        return f.expiration.value_or("");
    case EntryField::kCount:
        return f.count;
    case EntryField::kServerName:
        return f.serverName;
    case EntryField::kServerHostId:
        return f.serverHostId;
    case EntryField::kHostId:
        return f.hostId;
    case EntryField::kVersion:
        return f.version;
    case EntryField::kStartDate:
        return f.startDate;
    case EntryField::kSharing:
        return f.sharing;
    case EntryField::kPort:
        return f.port;
    case EntryField::kSpxAddress:
        return f.spxAddress;
    case EntryField::kVendorName:
        return f.vendorName;
    case EntryField::kDaemonPath:
        return f.daemonPath;
    case EntryField::kVendorInfo:
        return f.vendorInfo;
    default:
        return {};
    }
}

} // namespace

std::ostream& operator<<(std::ostream& out, EntryPlace place)
{
    if (place.reader)
        out << place.reader->Where() << ": ";
    return out;
}

bool ReportMissingFields(const LicenseFields& f, const EntrySource& source, std::ostream& err)
{
    // The required-field rule of the builder, in its order, naming every
    // field it misses.
    std::vector<EntryField> missing;
    std::string_view why;
    if (f.feature.empty()) {
        missing.push_back(EntryField::kFeature);
    } else if (f.type == kFloating
        && (f.serverName.empty() || f.serverHostId.empty() || f.count.empty())) {
        for (EntryField field :
            { EntryField::kServerName, EntryField::kServerHostId, EntryField::kCount }) {
            if (FieldValue(f, field).empty())
                missing.push_back(field);
        }
        why = " for a floating licence";
    } else if (f.expiration && f.expiration->empty()) {
        missing.push_back(EntryField::kExpiration);
        why = source.place.FromFile() ? " (a date, or null for a permanent licence)"
                              : " (a date), or --permanent";
    } else if (f.type == kNodeLocked && f.hostId.empty()) {
        missing.push_back(EntryField::kHostId);
        why = " for a node-locked licence";
    }
    if (missing.empty())
        return true;

    err << "pellam-cli: " << source.place << "needs ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0)
            err << (i + 1 == missing.size() ? " and " : ", ");
        err << FieldName(missing[i], source);
    }
    err << why << '\n';
    return false;
}

bool ReportEntryFindings(const LicenseFields& fields, bool writesServerLines, bool force,
    std::chrono::sys_days today, const EntrySource& source, std::ostream& err)
{
    const auto subject = [&](EntryField field) {
        std::string name = FieldName(field, source);
        const std::string_view value = FieldValue(fields, field);
        if (!value.empty()) {
            name += source.place.FromFile() ? ": " : " ";
            name += Quote(value);
        }
        if (!value.empty() && source.given && !source.given(field))
            name += " (the stored value)";
        return name;
    };
    std::vector<Finding> findings;
    CheckEntryFields(fields, writesServerLines, today, subject, findings);

    bool refused = false;
    for (const Finding& finding : findings) {
        err << "pellam-cli: " << source.place;
        if (IsError(finding)) {
            err << finding.text;
            if (force)
                err << " (written anyway: --force)";
            else
                refused = true;
        } else {
            err << "warning: " << finding.text;
        }
        err << '\n';
    }
    return !refused;
}

bool IsFieldGiven(const EntryInput& entry, EntryField field)
{
    switch (field) {
    case EntryField::kExpiration:
        return entry.expiration || entry.permanent || entry.days;
    case EntryField::kType:
        return entry.type.has_value();
    case EntryField::kSharing:
        return entry.sharingChoice.has_value();
    default: {
        const auto text = EntryFieldRowOf(field).text;
        return text && (entry.*text).has_value();
    }
    }
}
