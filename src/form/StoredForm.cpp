// Loading and saving the form's stored values through a short-lived settings
// store, as the Advanced and Optional pages and the command line do.
#include "form/StoredForm.h"

#include "form/DateText.h"
#include "form/SharingRule.h"
#include "settings/RegSettings.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"

#include <initializer_list>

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
        values.vendorName = kUnknownVendor;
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

bool HasBlank(std::string_view text)
{
    return text.find_first_of(" \t") != std::string_view::npos;
}

bool IsPort(std::string_view text)
{
    if (text.empty() || text.size() > 5)
        return false;
    unsigned number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + unsigned(c - '0');
    }
    return number >= 1 && number <= 65535;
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

std::string CheckStoredText(std::string_view name, std::string_view text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    if (EqualsIgnoringCase(name, "Vendor Name") && HasBlank(text))
        return "\"Vendor Name\" cannot hold a blank: a licence server would read the words "
               "after it as other fields";
    if (EqualsIgnoringCase(name, "License Sharing") && FindSharingChoice(text) < 0)
        return "\"License Sharing\" must be None, User, Host, User and Host or Site, not " + quoted;
    if (EqualsIgnoringCase(name, "Start Date") && !IsValidDate(text))
        return "\"Start Date\" must be a date in the form dd-mmm-yy[yy], not " + quoted;
    if (EqualsIgnoringCase(name, "TCP/IP Port") && !IsPort(text))
        return "\"TCP/IP Port\" must be a number from 1 to 65535, not " + quoted;
    return {};
}
