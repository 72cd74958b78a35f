// Loading and saving the form's stored values through a short-lived settings
// store, as the Advanced and Optional pages and the command line do.
#include "form/StoredForm.h"

#include "form/DateText.h"
#include "form/SharingRule.h"

#include "settings/RegSettings.h"

#include <initializer_list>

namespace {

struct NamedText {
    std::string_view name;
    const std::string& text;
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

// Writes each non-empty text in order; an empty one leaves its stored value as
// it is. Every write is tried even after one fails, and the first failure is
// the one reported.
int SaveNonEmpty(IRegistry& registry, std::initializer_list<NamedText> values, std::string& error)
{
    error.clear();
    CRegSettings store(registry);
    store.EnsureWritable();
    if (!store.IsOpen()) {
        error = "cannot open the settings for writing: " + store.LastError();
        return 0;
    }
    int saved = 1;
    for (const NamedText& value : values) {
        if (value.text.empty())
            continue;
        if (!store.WriteValue(value.name, value.text) && saved) {
            error = "cannot store \"" + std::string(value.name) + "\": " + store.LastError();
            saved = 0;
        }
    }
    return saved;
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

int SaveAdvancedSettings(IRegistry& registry, const AdvancedSettings& values, std::string& error)
{
    return SaveNonEmpty(registry,
        { { "Start Date", values.startDate }, { "Vendor Data", values.vendorInfo },
            { "Version", values.version }, { "License Sharing", values.sharingCaption } },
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

int SaveOptionalSettings(IRegistry& registry, const OptionalSettings& values, std::string& error)
{
    return SaveNonEmpty(registry,
        { { "TCP/IP Port", values.port }, { "SPX Address", values.spxAddress },
            { "Vendor Daemon", values.daemonPath } },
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
    std::vector<std::string> names;
    if (!store.IsOpen() || !store.ReadValueNames(names)) {
        // Nothing saved yet is an empty list, not a failure.
        if (store.LastWasAbsent())
            return 1;
        error = "cannot read the settings: " + store.LastError();
        return 0;
    }
    for (const std::string& name : names) {
        const char* text = nullptr;
        if (store.ReadValue(name, text)) {
            values.push_back(StoredValue { name, text });
        } else if (!store.LastWasAbsent()) {
            // A value removed by hand since the names were read is simply gone.
            error = "cannot read \"" + name + "\": " + store.LastError();
            return 0;
        }
    }
    return 1;
}

int SetStoredValue(
    IRegistry& registry, std::string_view name, std::string_view text, std::string& error)
{
    error.clear();
    if (name.empty()) {
        error = "a stored value needs a name";
        return 0;
    }
    CRegSettings store(registry);
    store.EnsureWritable();
    if (!store.IsOpen()) {
        error = "cannot open the settings for writing: " + store.LastError();
        return 0;
    }
    if (!store.WriteValue(name, text)) {
        error = "cannot store \"" + std::string(name) + "\": " + store.LastError();
        return 0;
    }
    return 1;
}
