// The refusals and findings of `make` for one entry.
#include "cli/EntryRefusal.h"

#include "check/LicenseChecker.h"
#include "entry/EntryFields.h"
#include "license/FieldRules.h"
#include "text/Printable.h"

#include <ostream>

namespace {

// An entry read from an input file (its place has a reader) is named by its quoted key, and an
// entry given by flags is named by its flag, both taken from the field's row.
std::string FieldName(EntryField field, const EntrySource& source)
{
    const EntryFieldRow& row = EntryFieldRowOf(field);
    return source.place.FromFile() ? Quote(row.key) : std::string(row.flag);
}

// The field named by flag or key, with its value when it has one
// ("--vendor-info \"a\"", "\"vendorInfo\": \"a\"").
std::string Subject(EntryField field, const LicenseFields& fields, const EntrySource& source)
{
    // The value is joined as a key is in JSON (": ") for a file and as a flag's argument (" ") for
    // flags; an empty or absent value leaves the bare name.
    std::string name = FieldName(field, source);
    const std::string_view value = FieldText(fields, field).value_or("");
    if (!value.empty()) {
        name += source.place.FromFile() ? ": " : " ";
        name += Quote(value);
    }
    // A value the entry did not give itself came from the form's stored values, so the message
    // says so rather than blaming the entry.
    if (!value.empty() && !source.Gives(field))
        name += " (the stored value)";
    return name;
}

// What the rule's refusal adds after the fields it names.
std::string_view WhyNeeded(EntryField firstMissing, const EntrySource& source)
{
    // Only the first missing field picks the reason, so a refusal that misses a server field and
    // the count reads "... for a floating licence" once, after the whole list.
    switch (firstMissing) {
    case EntryField::kServerName:
    case EntryField::kServerHostId:
    case EntryField::kCount:
        return " for a floating licence";
    case EntryField::kExpiration:
        return source.place.FromFile() ? " (a date, or null for a permanent licence)"
                                       : " (a date), or --permanent";
    case EntryField::kHostId:
        return " for a node-locked licence";
    default:
        return {};
    }
}

} // namespace

std::string EntryPlace::Text() const
{
    return reader ? reader->Where() : std::string();
}

std::ostream& operator<<(std::ostream& out, EntryPlace place)
{
    if (place.reader)
        out << place.reader->Where() << ": ";
    return out;
}

Failure MissingFieldsFailure(const std::vector<EntryField>& missing, const EntrySource& source)
{
    std::string reason = "needs ";
    // Joins the names as a list: one name alone, two as "a and b", three as "a, b and c".
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0)
            reason += i + 1 == missing.size() ? " and " : ", ";
        reason += FieldName(missing[i], source);
    }
    // With no missing field the reason stays "needs " and has no ending.
    if (!missing.empty())
        reason += WhyNeeded(missing.front(), source);
    return Fail(std::move(reason));
}

std::vector<Finding> EntryFindings(const LicenseFields& fields, bool writesServerLines,
    std::chrono::sys_days today, const EntrySource& source)
{
    const auto subject = [&](EntryField field) { return Subject(field, fields, source); };
    std::vector<Finding> findings;
    CheckEntryFields(fields, writesServerLines, today, subject, findings);
    return findings;
}

std::string DateSubjectOf(EntryField field, const EntrySource& source)
{
    // The trailing colon makes a file's subject read like its key before the quoted date.
    return FieldName(field, source) + (source.place.FromFile() ? ":" : "");
}

Failure LineBreakFailure(EntryField field, const LicenseFields& fields, const EntrySource& source)
{
    return Fail(Subject(field, fields, source)
        + " holds a line break, which would start a line of its own in the licence file");
}

bool EntrySource::Gives(EntryField field) const
{
    switch (field) {
    case EntryField::kExpiration:
        // An expiration counts as given by a date, by a permanent choice or by a number of days.
        return entry.expiration || entry.permanent || entry.days;
    case EntryField::kType:
        return entry.type.has_value();
    case EntryField::kSharing:
        return entry.sharingChoice.has_value();
    default: {
        const auto text = EntryFieldRowOf(field).text;
        // Other fields are checked through the row's pointer to a text member of the entry; a row
        // without one means the entry cannot give that field.
        return text && (entry.*text).has_value();
    }
    }
}
