// Loading and saving the form's stored values through a short-lived settings
// store, as the Advanced and Optional pages and the command line do.
#include "form/StoredForm.h"

#include "form/SharingRule.h"
#include "license/DateText.h"
#include "license/FieldRules.h"
#include "settings/RegSettings.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"

#include <initializer_list>
#include <optional>

namespace {

struct NamedText {
    std::string_view name;
    const std::string& text;
    const std::string& before; // the text as last loaded or saved
};

// The stored text of `name`, or `fallback` when it cannot be read.
std::string ReadOr(CRegSettings& store, std::string_view name, std::string_view fallback)
{
    const char* text = nullptr;
    if (store.ReadValue(name, text))
        return text;
    return std::string(fallback);
}

std::string ReadOrDefault(CRegSettings& store, std::string_view name)
{
    return ReadOr(store, name, DefaultSetting(name).value_or(std::string_view()));
}

// Opens the store for writing, lets `change` write through it, and makes the
// whole change lasting at once.
template <class Change> int ChangeStore(IRegistry& registry, std::string& error, Change change)
{
    error.clear();
    CRegSettings store(registry);
    store.EnsureWritable();
    if (!store.IsOpen()) {
        error = "cannot open the settings for writing: " + store.LastError();
        return 0;
    }
    if (!change(store))
        return 0;
    if (!store.Flush()) {
        error = "cannot save the settings: " + store.LastError();
        return 0;
    }
    return 1;
}

// Writes each non-empty text in order and removes each value that the user
// emptied; a value empty before as well is left as it is.
int SaveFields(IRegistry& registry, std::initializer_list<NamedText> values, std::string& error)
{
    return ChangeStore(registry, error, [&](CRegSettings& store) {
        for (const NamedText& value : values) {
            if (!value.text.empty()) {
                if (!store.WriteValue(value.name, value.text)) {
                    error
                        = "cannot store \"" + std::string(value.name) + "\": " + store.LastError();
                    return false;
                }
            } else if (!value.before.empty()) {
                if (!store.DeleteValue(value.name)) {
                    error
                        = "cannot remove \"" + std::string(value.name) + "\": " + store.LastError();
                    return false;
                }
            }
        }
        return true;
    });
}

// The field of the entry that the stored value `name` fills, or none.
std::optional<EntryField> FieldOfStoredName(std::string_view name)
{
    for (const EntryFieldRow& row : kEntryFieldTable) {
        if (row.field && !row.storedName.empty() && EqualsIgnoringCase(row.storedName, name))
            return row.field;
    }
    return std::nullopt;
}

} // namespace

AdvancedSettings LoadAdvancedSettings(IRegistry& registry)
{
    CRegSettings store(registry);
    AdvancedSettings values;
    values.startDate = ReadOrDefault(store, "Start Date");
    values.vendorInfo = ReadOrDefault(store, "Vendor Data");
    values.version = ReadOrDefault(store, "Version");
    values.sharingCaption = ReadOrDefault(store, "License Sharing");
    if (!IsValidDate(values.startDate))
        values.startDate.clear();
    int choice = FindSharingChoice(values.sharingCaption);
    values.sharingChoice = choice < 0 ? 0 : choice;
    return values;
}

int SaveAdvancedSettings(IRegistry& registry, const AdvancedSettings& values,
    const AdvancedSettings& before, std::string& error)
{
    return SaveFields(registry,
        { { "Start Date", values.startDate, before.startDate },
            { "Vendor Data", values.vendorInfo, before.vendorInfo },
            { "Version", values.version, before.version },
            { "License Sharing", values.sharingCaption, before.sharingCaption } },
        error);
}

OptionalSettings LoadOptionalSettings(IRegistry& registry)
{
    CRegSettings store(registry);
    OptionalSettings values;
    values.port = ReadOr(store, "TCP/IP Port", {});
    values.spxAddress = ReadOr(store, "SPX Address", {});
    values.daemonPath = ReadOr(store, "Vendor Daemon", {});
    return values;
}

int SaveOptionalSettings(IRegistry& registry, const OptionalSettings& values,
    const OptionalSettings& before, std::string& error)
{
    return SaveFields(registry,
        { { "TCP/IP Port", values.port, before.port },
            { "SPX Address", values.spxAddress, before.spxAddress },
            { "Vendor Daemon", values.daemonPath, before.daemonPath } },
        error);
}

std::string LoadVendorName(IRegistry& registry)
{
    CRegSettings store(registry);
    std::string name = ReadOr(store, "Vendor Name", {});
    return name.empty() ? std::string(kUnknownVendor) : name;
}

int ListStoredValues(IRegistry& registry, std::vector<StoredValue>& values, std::string& error)
{
    values.clear();
    error.clear();
    CRegSettings store(registry);
    if (!store.IsOpen() || !store.ReadAllValues(values)) {
        // Nothing saved yet is an empty list, not a failure.
        if (store.LastWasAbsent())
            return 1;
        error = "cannot read the settings: " + store.LastError();
        return 0;
    }
    return 1;
}

Result<void> CheckStoredValuesReadable(IRegistry& registry)
{
    CRegSettings store(registry);
    if (store.IsOpen() || store.LastWasAbsent())
        return {};
    return Fail("cannot read the settings: " + store.LastError());
}

int SetStoredValue(
    IRegistry& registry, std::string_view name, std::string_view text, std::string& error)
{
    return SetStoredValues(
        registry, { StoredValue { std::string(name), std::string(text) } }, error);
}

int SetStoredValues(IRegistry& registry, const std::vector<StoredValue>& values, std::string& error)
{
    error.clear();
    for (const StoredValue& value : values) {
        if (value.name.empty()) {
            error = "a stored value needs a name";
            return 0;
        }
    }
    return ChangeStore(registry, error, [&](CRegSettings& store) {
        for (const StoredValue& value : values) {
            if (!store.WriteValue(value.name, value.text)) {
                error = "cannot store \"" + value.name + "\": " + store.LastError();
                return false;
            }
        }
        return true;
    });
}

int RemoveStoredValues(
    IRegistry& registry, const std::vector<std::string>& names, std::string& error)
{
    return ChangeStore(registry, error, [&](CRegSettings& store) {
        for (const std::string& name : names) {
            if (!store.DeleteValue(name)) {
                error = "cannot remove \"" + name + "\": " + store.LastError();
                return false;
            }
        }
        return true;
    });
}

const KnownStoredValue* FindKnownStoredValue(std::string_view name)
{
    for (const KnownStoredValue& known : kKnownStoredValues) {
        if (EqualsIgnoringCase(known.name, name))
            return &known;
    }
    return nullptr;
}

Result<void> CheckStoredText(std::string_view name, std::string_view text)
{
    const std::optional<EntryField> field = FieldOfStoredName(name);
    if (!field)
        return {};
    const std::string subject
        = Quote(EntryFieldRowOf(*field).storedName) + ' ' + Quote(text) + ' ';
    // The stored sharing rule is the caption of a radio button, not a word of
    // the line; the stored start date is what the Advanced page shows, which
    // keeps only a text that passes the date test.
    if (*field == EntryField::kSharing) {
        if (FindSharingChoice(text) >= 0)
            return {};
        return Fail(Quote(EntryFieldRowOf(*field).storedName)
            + " must be None, User, Host, User and Host or Site, not " + Quote(text));
    }
    if (*field == EntryField::kStartDate && text.empty())
        return Fail(subject + "is not a date of the form dd-mmm-yyyy, such as 31-dec-2027");
    if (*field == EntryField::kPort && !IsPortNumber(text))
        return Fail(subject + "is not a number from 1 to 65535");

    // The rules `make` applies to the value when it writes it into an entry.
    std::vector<Finding> findings;
    switch (*field) {
    case EntryField::kStartDate:
        CheckWordText(*field, text, findings);
        if (findings.empty())
            (void)CheckDate(*field, text, findings);
        break;
    case EntryField::kVendorInfo:
        CheckVendorStringText(text, findings);
        break;
    case EntryField::kVersion:
        CheckWordText(*field, text, findings);
        if (text.empty())
            findings.push_back({ Severity::kError, 0, 0, *field,
                "is empty, so each FEATURE line would have two blanks in a row where the version "
                "stands" });
        break;
    default:
        CheckWordText(*field, text, findings);
        break;
    }
    for (const Finding& finding : findings) {
        if (IsError(finding))
            return Fail(subject + finding.text);
    }
    return {};
}
