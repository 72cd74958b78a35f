// pellam-cli settings: lists every value the program reads with its current
// text, marking defaults, and gets, sets and removes values by name. What it
// stores is checked first, so that a stored value never breaks the entries
// made from it.
#include "cli/SettingsCommand.h"

#include "cli/Cli.h"
#include "cli/JsonText.h"
#include "cli/StandardOutput.h"
#include "entry/EntryInput.h"
#include "form/StoredForm.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"

#include <CLI/CLI.hpp>
#include <algorithm>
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
        AppendPrintable(out, name);
        out += '=';
        AppendCQuoted(out, text);
        out += isDefault ? " (default)\n" : "\n";
    }
}

// Writes `text` to standard output (`out`); fails with the system's reason
// when it cannot, as on a full device.
std::string KnownNames()
{
    std::string names;
    for (const KnownStoredValue& known : kKnownStoredValues) {
        if (!names.empty())
            names += ", ";
        names += Quote(known.name);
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

// Prints `failure` as the command's error; returns its exit status.
int Report(std::ostream& err, const Failure& failure)
{
    err << "pellam-cli: " << FailureText(failure) << '\n';
    return ExitStatusOf(failure);
}

// The text to store under `name`: a start date typed in ISO form, as
// spreadsheets and scripts write dates, in the licence's own form, as make
// takes it; any other text as it stands.
Result<std::string> TextToStore(const KnownStoredValue* known, const std::string& text)
{
    if (known == nullptr || known->name != StoredNameOf(EntryField::kStartDate))
        return text;
    Result<std::optional<std::string>> iso = LicenseDateFromIso(text);
    if (!iso)
        return Fail(Quote(known->name) + " " + iso.reason());
    return *iso ? std::move(**iso) : text;
}

// Why `text` cannot be stored under `name`, naming the value; none when it
// can.
std::optional<std::string> RefusalOf(std::string_view name, std::string_view text)
{
    const Result<void> checked = CheckStoredText(name, text);
    if (checked)
        return std::nullopt;
    const std::string& reason = checked.reason();
    const KnownStoredValue* known = FindKnownStoredValue(name);
    const std::string quotedName = Quote(known != nullptr ? known->name : name);
    // The reason may come from outside words; it is shown made printable.
    if (reason.starts_with(quotedName))
        return Printable(reason);
    return quotedName + ": " + Printable(reason);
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

    // The values to store, each checked; none, after a message for each
    // refused one, when any is refused.
    std::optional<std::vector<StoredValue>> CheckedPairs(std::ostream& err) const;
};

namespace {

// The listing's lines in order: the values the program reads first, in the
// pages' order, then any other value that the key holds. A known name stands
// for the first value of that name.
template <class Add> void ListInOrder(const std::vector<StoredValue>& stored, const Add& add)
{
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
    for (std::size_t i = 0; i < std::size(kKnownStoredValues); ++i) {
        const KnownStoredValue& row = kKnownStoredValues[i];
        if (known[i] != nullptr)
            add(row.name, ShownStoredText(row.name, known[i]->text), false);
        else
            add(row.name, row.defaultText, true);
    }
    for (const StoredValue* value : others)
        add(value->name, value->text, false);
}

} // namespace

int SettingsOptions::List(IRegistry& registry, std::ostream& out, std::ostream& err) const
{
    const Result<std::vector<StoredValue>> stored = ListStoredValues(registry);
    if (!stored)
        return Report(err, stored.failure());

    // The lines are made in a buffer that goes out whenever it holds 64 KB:
    // few writes, and little memory however many values there are.
    constexpr std::size_t kChunk = 64 * 1024;
    std::string listing;
    listing.reserve(kChunk + 1024);
    Result<void> written;
    ListInOrder(*stored, [&](std::string_view name, std::string_view text, bool isDefault) {
        AppendListed(listing, name, text, isDefault, json);
        if (listing.size() >= kChunk) {
            if (written)
                written = WriteStandardOutput(out, listing, false);
            listing.clear();
        }
    });
    if (written)
        written = WriteStandardOutput(out, listing);
    return written ? kExitOk : Report(err, written.failure());
}

int SettingsOptions::Get(IRegistry& registry, std::ostream& out, std::ostream& err) const
{
    const Result<std::vector<StoredValue>> stored = ListStoredValues(registry);
    if (!stored)
        return Report(err, stored.failure());
    std::string text;
    if (const StoredValue* value = FindStored(*stored, getName)) {
        text = ShownStoredText(value->name, value->text);
    } else if (const KnownStoredValue* known = FindKnownStoredValue(getName)) {
        text = known->defaultText;
    } else {
        err << "pellam-cli: no value " << Quote(getName) << " is stored; the program reads "
            << KnownNames() << '\n';
        return kExitBadInput;
    }
    // For scripts, the text as it is stored.
    text += '\n';
    const Result<void> written = WriteStandardOutput(out, text);
    return written ? kExitOk : Report(err, written.failure());
}

std::optional<std::vector<StoredValue>> SettingsOptions::CheckedPairs(std::ostream& err) const
{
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
            err << "pellam-cli: the program reads no value " << Quote(name) << "; it reads "
                << KnownNames() << " (--force stores it anyway)\n";
            refused = true;
            continue;
        }
        Result<std::string> stored = TextToStore(known, text);
        if (!stored) {
            err << "pellam-cli: " << stored.reason() << '\n';
            refused = true;
        } else if (const std::optional<std::string> refusal = RefusalOf(name, *stored)) {
            err << "pellam-cli: " << *refusal << '\n';
            refused = true;
        } else {
            values.push_back({ known ? std::string(known->name) : name, std::move(*stored) });
        }
    }
    if (refused)
        return std::nullopt;
    return values;
}

int SettingsOptions::Set(IRegistry& registry, std::ostream& err) const
{
    if (pairs.size() % 2 != 0) {
        err << "pellam-cli: settings set takes pairs of NAME TEXT; " << Quote(pairs.back())
            << " has no text\n";
        return kExitBadInput;
    }
    // Everything is checked before anything is stored: one refusal stores none.
    const std::optional<std::vector<StoredValue>> values = CheckedPairs(err);
    if (!values) {
        err << "pellam-cli: nothing was stored\n";
        return kExitFailed;
    }
    if (const Result<void> stored = SetStoredValues(registry, *values); !stored)
        return Report(err, stored.failure());
    return kExitOk;
}

int SettingsOptions::Unset(IRegistry& registry, std::ostream& err) const
{
    const Result<std::vector<StoredValue>> stored = ListStoredValues(registry);
    if (!stored)
        return Report(err, stored.failure());
    std::vector<std::string> names;
    for (const std::string& name : unsetNames) {
        if (const StoredValue* value = FindStored(*stored, name)) {
            names.push_back(value->name);
        } else if (FindKnownStoredValue(name) == nullptr) {
            // Most likely a misspelt name: say so rather than do nothing quietly.
            err << "pellam-cli: no value " << Quote(name) << " is stored; the program reads "
                << KnownNames() << '\n';
            return kExitBadInput;
        }
    }
    // Values already absent need no change of the file.
    if (names.empty())
        return kExitOk;
    if (const Result<void> removed = RemoveStoredValues(registry, names); !removed)
        return Report(err, removed.failure());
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
