// pellam-cli settings: lists every value the program reads with its current
// text, marking defaults, and gets, sets and removes values by name. What it
// stores is checked first, so that a stored value never breaks the entries
// made from it.
#include "cli/SettingsCommand.h"

#include "cli/Cli.h"
#include "cli/JsonText.h"
#include "form/StoredForm.h"
#include "text/AsciiCase.h"

#include <CLI/CLI.hpp>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One line of the listing, as text or as a JSON object.
void AppendListed(
    std::string& out, std::string_view name, std::string_view text, bool isDefault, bool json)
{
    if (json) {
        out += "{\"name\":";
        AppendJsonString(out, name, JsonBytes::kKeepBytes);
        out += ",\"text\":";
        AppendJsonString(out, text, JsonBytes::kKeepBytes);
        out += isDefault ? ",\"default\":true}\n" : ",\"default\":false}\n";
    } else {
        out += name;
        out += '=';
        AppendCQuoted(out, text);
        out += isDefault ? " (default)\n" : "\n";
    }
}

std::string KnownNames()
{
    std::string names;
    for (const KnownStoredValue& known : kKnownStoredValues) {
        if (!names.empty())
            names += ", ";
        names += '"';
        names += known.name;
        names += '"';
    }
    return names;
}

const StoredValue* FindStored(const std::vector<StoredValue>& stored, std::string_view name)
{
    for (const StoredValue& value : stored) {
        if (EqualsIgnoringCase(value.name, name))
            return &value;
    }
    return nullptr;
}

} // namespace

struct SettingsOptions {
    CLI::App* settings = nullptr;
    CLI::App* get = nullptr;
    CLI::App* set = nullptr;
    CLI::App* unset = nullptr;
    bool json = false;
    bool force = false;
    std::string getName;
    std::vector<std::string> pairs;
    std::vector<std::string> unsetNames;

    int List(IRegistry& registry, std::ostream& out, std::ostream& err) const;
    int Get(IRegistry& registry, std::ostream& out, std::ostream& err) const;
    int Set(IRegistry& registry, std::ostream& err) const;
    int Unset(IRegistry& registry, std::ostream& err) const;
};

namespace {

// Every stored value, or a message and false when the settings cannot be read.
bool ReadStored(IRegistry& registry, std::vector<StoredValue>& stored, std::ostream& err)
{
    std::string error;
    if (ListStoredValues(registry, stored, error))
        return true;
    err << "pellam-cli: " << error << '\n';
    return false;
}

} // namespace

int SettingsOptions::List(IRegistry& registry, std::ostream& out, std::ostream& err) const
{
    std::vector<StoredValue> stored;
    if (!ReadStored(registry, stored, err))
        return kExitFailed;

    // The values the program reads come first, in the pages' order, then any
    // other value that the key holds. One pass over the stored values sorts
    // them out; a known name stands for the first value of that name.
    const StoredValue* known[std::size(kKnownStoredValues)] = {};
    std::vector<const StoredValue*> others;
    for (const StoredValue& value : stored) {
        if (const KnownStoredValue* row = FindKnownStoredValue(value.name)) {
            const StoredValue*& first = known[std::size_t(row - kKnownStoredValues)];
            if (first == nullptr)
                first = &value;
        } else {
            others.push_back(&value);
        }
    }

    // The lines are made in a buffer that goes out whenever it holds 64 KB:
    // few writes, and little memory however many values there are.
    constexpr std::size_t kChunk = 64 * 1024;
    std::string listing;
    listing.reserve(kChunk + 1024);
    const auto add = [&](std::string_view name, std::string_view text, bool isDefault) {
        AppendListed(listing, name, text, isDefault, json);
        if (listing.size() >= kChunk) {
            out.write(listing.data(), std::streamsize(listing.size()));
            listing.clear();
        }
    };
    for (std::size_t i = 0; i < std::size(kKnownStoredValues); ++i) {
        const KnownStoredValue& row = kKnownStoredValues[i];
        if (known[i] != nullptr)
            add(row.name, known[i]->text, false);
        else
            add(row.name, row.defaultText, true);
    }
    for (const StoredValue* value : others)
        add(value->name, value->text, false);

    out.write(listing.data(), std::streamsize(listing.size()));
    out.flush();
    return out ? kExitOk : kExitFailed;
}

int SettingsOptions::Get(IRegistry& registry, std::ostream& out, std::ostream& err) const
{
    std::vector<StoredValue> stored;
    if (!ReadStored(registry, stored, err))
        return kExitFailed;
    if (const StoredValue* value = FindStored(stored, getName)) {
        out << value->text << '\n';
    } else if (const KnownStoredValue* known = FindKnownStoredValue(getName)) {
        out << known->defaultText << '\n';
    } else {
        err << "pellam-cli: no value \"" << getName << "\" is stored; the program reads "
            << KnownNames() << '\n';
        return kExitFailed;
    }
    out.flush();
    return out ? kExitOk : kExitFailed;
}

int SettingsOptions::Set(IRegistry& registry, std::ostream& err) const
{
    if (pairs.size() % 2 != 0) {
        err << "pellam-cli: settings set takes pairs of NAME TEXT; \"" << pairs.back()
            << "\" has no text\n";
        return kExitBadInput;
    }
    // Everything is checked before anything is stored: one refusal stores none.
    std::vector<StoredValue> values;
    bool refused = false;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        const std::string& name = pairs[i];
        const std::string& text = pairs[i + 1];
        const KnownStoredValue* known = FindKnownStoredValue(name);
        if (name.empty()) {
            err << "pellam-cli: a stored value needs a name\n";
            refused = true;
            continue;
        }
        if (known == nullptr && !force) {
            err << "pellam-cli: the program reads no value \"" << name << "\"; it reads "
                << KnownNames() << " (--force stores it anyway)\n";
            refused = true;
            continue;
        }
        if (const Result<void> checked = CheckStoredText(name, text); !checked) {
            err << "pellam-cli: " << checked.reason() << '\n';
            refused = true;
            continue;
        }
        values.push_back({ known ? std::string(known->name) : name, text });
    }
    if (refused) {
        err << "pellam-cli: nothing was stored\n";
        return kExitFailed;
    }
    std::string error;
    if (!SetStoredValues(registry, values, error)) {
        err << "pellam-cli: " << error << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

int SettingsOptions::Unset(IRegistry& registry, std::ostream& err) const
{
    std::vector<StoredValue> stored;
    if (!ReadStored(registry, stored, err))
        return kExitFailed;
    std::vector<std::string> names;
    for (const std::string& name : unsetNames) {
        if (const StoredValue* value = FindStored(stored, name)) {
            names.push_back(value->name);
        } else if (FindKnownStoredValue(name) == nullptr) {
            // Most likely a misspelt name: say so rather than do nothing quietly.
            err << "pellam-cli: no value \"" << name << "\" is stored; the program reads "
                << KnownNames() << '\n';
            return kExitFailed;
        }
    }
    // Values already absent need no change of the file.
    if (names.empty())
        return kExitOk;
    std::string error;
    if (!RemoveStoredValues(registry, names, error)) {
        err << "pellam-cli: " << error << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

CSettingsCommand::CSettingsCommand(CLI::App& app)
    : m_options(std::make_unique<SettingsOptions>())
{
    SettingsOptions& o = *m_options;
    o.settings = app.add_subcommand("settings",
        "List the stored form values with their defaults; get, set or unset one by name");
    o.settings->require_subcommand(0, 1);
    o.settings->add_flag("--json", o.json, "List the values as JSON Lines: name, text, default");

    o.get = o.settings->add_subcommand(
        "get", "Print the text of one value (its default when it is not stored)");
    o.get->add_option("NAME", o.getName, "The value's name, e.g. \"Vendor Name\"")->required();

    o.set = o.settings->add_subcommand(
        "set", "Store values together, e.g. set \"Vendor Name\" Acme Version 2.0");
    o.set->add_option("NAME TEXT", o.pairs, "Pairs of a value's name and the text to store")
        ->required();
    o.set->add_flag("--force", o.force, "Store a value that the program does not read");

    o.unset = o.settings->add_subcommand(
        "unset", "Remove stored values, so that their defaults apply again");
    o.unset->add_option("NAME", o.unsetNames, "The values' names")->required();
}

CSettingsCommand::~CSettingsCommand() = default;

bool CSettingsCommand::Parsed() const
{
    return m_options->settings->parsed();
}

int CSettingsCommand::Run(IRegistry& registry, std::ostream& out, std::ostream& err)
{
    SettingsOptions& o = *m_options;
    if (o.get->parsed())
        return o.Get(registry, out, err);
    if (o.set->parsed())
        return o.Set(registry, err);
    if (o.unset->parsed())
        return o.Unset(registry, err);
    return o.List(registry, out, err);
}
