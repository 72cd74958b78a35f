// Loading and saving the form's stored values through a short-lived settings
// store, as the Advanced and Optional pages and the command line do.
#include "form/StoredForm.h"

#include "entry/SharingRule.h"
#include "license/DateText.h"
#include "license/FieldRules.h"
#include "server/PostgresAddress.h"
#include "settings/RegSettings.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"

#include <initializer_list>
#include <optional>

namespace {

struct NamedText {
    EntryField field;
    const std::string& text;
    const std::string& before; // the text as last loaded or saved
};

// The stored text of `field`, or `fallback` when there is none (or no store).
std::string ReadOr(CRegSettings* store, EntryField field, std::string_view fallback)
{
    const char* text = nullptr;
    if (store != nullptr && store->ReadValue(StoredNameOf(field), text))
        return text;
    return std::string(fallback);
}

// The stored text of `field`, or its default.
std::string ReadOrDefault(CRegSettings* store, EntryField field)
{
    return ReadOr(store, field, DefaultSetting(StoredNameOf(field)).value_or(std::string_view()));
}

// Every value the form reads from `store`, each absent one (all of them
// without a store) taking its default.
StoredFormValues ReadFormValues(CRegSettings* store)
{
    StoredFormValues values;
    AdvancedSettings& advanced = values.advanced;
    advanced.startDate = ReadOrDefault(store, EntryField::kStartDate);
    advanced.vendorInfo = ReadOrDefault(store, EntryField::kVendorInfo);
    advanced.version = ReadOrDefault(store, EntryField::kVersion);
    advanced.sharingCaption = ReadOrDefault(store, EntryField::kSharing);
    if (!IsValidDate(advanced.startDate))
        advanced.startDate.clear();
    const int choice = FindSharingChoice(advanced.sharingCaption);
    advanced.sharingChoice = choice < 0 ? 0 : choice;

    OptionalSettings& optional = values.optional;
    optional.port = ReadOr(store, EntryField::kPort, {});
    optional.spxAddress = ReadOr(store, EntryField::kSpxAddress, {});
    optional.daemonPath = ReadOr(store, EntryField::kDaemonPath, {});

    values.vendorName = ReadOr(store, EntryField::kVendorName, {});
    if (values.vendorName.empty())
        values.vendorName = kDefaultVendorName;
    return values;
}

// A store on the program's key opened for reading, or why it cannot be:
// a key that is not there yet opens nothing and is no failure.
Result<void> OpenForReading(CRegSettings& store)
{
    if (store.IsOpen())
        return {};
    // The construction's open does not say why it failed; a second one does.
    Result<bool> opened = store.OpenKey(false);
    if (!opened)
        return std::move(opened).failure();
    return {};
}

// `failure` of storing or removing the value `name`, saying which.
Failure NamingValue(std::string_view doing, std::string_view name, Failure failure)
{
    failure.reason = std::string(doing) + " " + Quote(name) + ": " + failure.reason;
    return failure;
}

// Opens a store for writing, lets `change` write through it, and makes the
// whole change lasting at once.
template <class Change> Result<void> ChangeStore(IRegistry& registry, Change change)
{
    CRegSettings store(registry);
    store.Close();
    if (Result<bool> opened = store.OpenKey(true); !opened)
        return std::move(opened).failure();
    if (Result<void> changed = change(store); !changed)
        return changed;
    return store.Flush();
}

// Writes each non-empty text in order and removes each value that the user
// emptied; a value empty before as well is left as it is.
Result<void> SaveFields(IRegistry& registry, std::initializer_list<NamedText> values)
{
    return ChangeStore(registry, [&](CRegSettings& store) -> Result<void> {
        for (const NamedText& value : values) {
            const std::string_view name = StoredNameOf(value.field);
            if (!value.text.empty()) {
                if (Result<void> written = store.WriteText(name, value.text); !written)
                    return NamingValue("cannot store", name, std::move(written).failure());
            } else if (!value.before.empty()) {
                if (Result<void> removed = store.DeleteValue(name); !removed)
                    return NamingValue("cannot remove", name, std::move(removed).failure());
            }
        }
        return {};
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

Result<StoredFormValues> LoadStoredFormValues(IRegistry& registry)
{
    CRegSettings store(registry);
    if (Result<void> opened = OpenForReading(store); !opened)
        return std::move(opened).failure();
    return ReadFormValues(&store);
}

namespace {

StoredFormValues LoadOrDefaults(IRegistry& registry)
{
    Result<StoredFormValues> loaded = LoadStoredFormValues(registry);
    return loaded ? std::move(loaded).value() : ReadFormValues(nullptr);
}

} // namespace

AdvancedSettings LoadAdvancedSettings(IRegistry& registry)
{
    return LoadOrDefaults(registry).advanced;
}

OptionalSettings LoadOptionalSettings(IRegistry& registry)
{
    return LoadOrDefaults(registry).optional;
}

std::string LoadVendorName(IRegistry& registry)
{
    return LoadOrDefaults(registry).vendorName;
}

LoadedFormDefaults LoadFormDefaults(IRegistry& registry)
{
    LoadedFormDefaults loaded;
    Result<StoredFormValues> read = LoadStoredFormValues(registry);
    if (!read)
        loaded.unreadable = read.failure();
    const StoredFormValues values = read ? std::move(read).value() : ReadFormValues(nullptr);
    FormDefaults& defaults = loaded.defaults;
    defaults.version = values.advanced.version;
    defaults.startDate = values.advanced.startDate;
    defaults.sharingChoice = values.advanced.sharingChoice;
    defaults.vendorInfo = values.advanced.vendorInfo;
    defaults.port = values.optional.port;
    defaults.spxAddress = values.optional.spxAddress;
    defaults.daemonPath = values.optional.daemonPath;
    defaults.vendorName = values.vendorName;
    return loaded;
}

Result<void> SaveAdvancedSettings(
    IRegistry& registry, const AdvancedSettings& values, const AdvancedSettings& before)
{
    return SaveFields(registry,
        { { EntryField::kStartDate, values.startDate, before.startDate },
            { EntryField::kVendorInfo, values.vendorInfo, before.vendorInfo },
            { EntryField::kVersion, values.version, before.version },
            { EntryField::kSharing, values.sharingCaption, before.sharingCaption } });
}

Result<void> SaveOptionalSettings(
    IRegistry& registry, const OptionalSettings& values, const OptionalSettings& before)
{
    return SaveFields(registry,
        { { EntryField::kPort, values.port, before.port },
            { EntryField::kSpxAddress, values.spxAddress, before.spxAddress },
            { EntryField::kDaemonPath, values.daemonPath, before.daemonPath } });
}

Result<std::vector<StoredValue>> ListStoredValues(IRegistry& registry)
{
    CRegSettings store(registry);
    if (Result<void> opened = OpenForReading(store); !opened)
        return std::move(opened).failure();
    if (!store.IsOpen())
        return std::vector<StoredValue>(); // nothing saved yet
    return store.ReadAllValues();
}

Result<void> SetStoredValues(IRegistry& registry, const std::vector<StoredValue>& values)
{
    for (const StoredValue& value : values) {
        if (value.name.empty())
            return Fail("a stored value needs a name");
    }
    return ChangeStore(registry, [&](CRegSettings& store) -> Result<void> {
        for (const StoredValue& value : values) {
            if (Result<void> written = store.WriteText(value.name, value.text); !written)
                return NamingValue("cannot store", value.name, std::move(written).failure());
        }
        return {};
    });
}

Result<void> RemoveStoredValues(IRegistry& registry, const std::vector<std::string>& names)
{
    return ChangeStore(registry, [&](CRegSettings& store) -> Result<void> {
        for (const std::string& name : names) {
            if (Result<void> removed = store.DeleteValue(name); !removed)
                return NamingValue("cannot remove", name, std::move(removed).failure());
        }
        return {};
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
    if (EqualsIgnoringCase(name, kRegisterValueName)) {
        if (std::optional<std::string> refusal = StoredRegisterRefusal(text))
            return Fail(Quote(kRegisterValueName) + ": " + *refusal);
        return {};
    }
    const std::optional<EntryField> field = FieldOfStoredName(name);
    if (!field)
        return {};
    const std::string subject = Quote(EntryFieldRowOf(*field).storedName) + ' ' + Quote(text) + ' ';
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

std::string ShownStoredText(std::string_view name, std::string_view text)
{
    if (EqualsIgnoringCase(name, kRegisterValueName) && IsServerLocation(text))
        return ShownServerAddress(text);
    return std::string(text);
}
