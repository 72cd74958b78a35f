// pellam-cli make: composes licence entries exactly as the window's "Make
// License" would, from flags or an input file, and writes them out.
#include "cli/MakeCommand.h"

#include "form/DateText.h"
#include "form/SharingRule.h"
#include "form/StoredForm.h"

#include "cli/Cli.h"
#include "cli/CliPrompt.h"
#include "cli/EntryInput.h"
#include "cli/JsonLinesReader.h"
#include "license/LicenseBuilder.h"
#include "io/FileRead.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A text flag of one entry and the field of the entry it gives. It counts as
// given when it appears on the command line, even with an empty value.
struct TextFlag {
    CLI::Option* option;
    const std::string* value;
    std::optional<std::string_view> EntryInput::*field;
};

} // namespace

// The flags of `make`.
struct MakeOptions {
    std::string output;
    std::string input;
    bool yes = false;

    std::string feature, expiration, count, serverName, serverHostId, type, hostId, version,
        startDate, sharing, port, spxAddress, vendorName, daemonPath, vendorInfo;
    bool permanent = false;

    std::vector<TextFlag> textFlags;
    CLI::Option* outputOption = nullptr;
    CLI::Option* inputOption = nullptr;
    CLI::Option* typeOption = nullptr;
    CLI::Option* sharingOption = nullptr;
    CLI::Option* permanentOption = nullptr;
};

namespace {

void AddMakeOptions(CLI::App& make, MakeOptions& o)
{
    o.outputOption = make.add_option(
        "-o,--output", o.output, "Write the licence file here (default: standard output)");
    o.inputOption = make.add_option(
        "--input", o.input, "Read entries from this JSON Lines file, - for standard input");
    make.add_flag("-y,--yes", o.yes,
        "Answer Yes to the questions: overwrite a file, create a missing directory");

    auto text = [&](const char* name, std::string& value,
                    std::optional<std::string_view> EntryInput::*field, const char* help) {
        CLI::Option* option = make.add_option(name, value, help);
        o.textFlags.push_back({ option, &value, field });
        return option;
    };
    text("--feature", o.feature, &EntryInput::feature, "Feature name");
    CLI::Option* expiration = text(
        "--expiration", o.expiration, &EntryInput::expiration, "Expiration date, dd-mmm-yy[yy]");
    o.permanentOption = make.add_flag("--permanent", o.permanent, "A licence that never expires");
    expiration->excludes(o.permanentOption);
    o.typeOption = make.add_option(
        "--type", o.type, "demo (default), floating, node-locked or run-anywhere");
    text("--count", o.count, &EntryInput::count, "Number of licences (floating)");
    text("--server-name", o.serverName, &EntryInput::serverName, "Server name (floating)");
    text("--server-hostid", o.serverHostId, &EntryInput::serverHostId, "Server host id (floating)");
    text("--hostid", o.hostId, &EntryInput::hostId, "Host id (node-locked)");
    text("--version", o.version, &EntryInput::version,
        "Feature version (default: the stored one, or 1.000)");
    text("--start-date", o.startDate, &EntryInput::startDate, "Start date, or today");
    o.sharingOption = make.add_option(
        "--sharing", o.sharing, "none, user, host, user-and-host or site (floating)");
    text("--port", o.port, &EntryInput::port, "TCP port of the licence server");
    text("--spx", o.spxAddress, &EntryInput::spxAddress, "SPX address of the licence server");
    text("--vendor", o.vendorName, &EntryInput::vendorName,
        "Vendor name (default: the stored one, or unknown)");
    text("--daemon-path", o.daemonPath, &EntryInput::daemonPath, "Path of the vendor daemon");
    text("--vendor-info", o.vendorInfo, &EntryInput::vendorInfo,
        "Vendor information (VENDOR_STRING)");
}

bool AnyEntryFlagGiven(const MakeOptions& o)
{
    for (const TextFlag& flag : o.textFlags) {
        if (flag.option->count() > 0)
            return true;
    }
    return o.typeOption->count() > 0 || o.sharingOption->count() > 0
        || o.permanentOption->count() > 0;
}

// The sharing flag spells the rule with hyphens: user-and-host.
int ParseSharingFlag(std::string word)
{
    for (char& c : word) {
        if (c == '-')
            c = ' ';
    }
    return FindSharingChoice(word);
}

// Composes entries into one window, as a user pressing "Make License" would.
class CMakeRun {
public:
    CMakeRun(const MakeOptions& options, const FormDefaults& defaults, std::ostream& err)
        : m_options(options)
        , m_defaults(defaults)
        , m_err(err)
        , m_prompt(err, options.yes)
        , m_builder(m_prompt)
    {
    }

    // Adds one entry; `where` prefixes its messages ("line 3: ", or nothing).
    bool Add(const EntryInput& entry, bool fromJson, const std::string& where)
    {
        LicenseFields fields;
        ResolveEntry(entry, m_defaults, fromJson, m_sharing, fields);
        if (!TakeWindowServer(fields, where))
            return false;

        if (fields.expiration && !fields.expiration->empty() && !IsValidDate(*fields.expiration)) {
            m_err << "pellam-cli: " << where << "warning: I can't understand this date: \""
                  << *fields.expiration
                  << "\"\n\nPlease enter dates in the form:\n\n         dd-mmm-yy[yy]\n";
        }

        std::string message;
        if (!m_builder.AddEntry(fields, message)) {
            m_err << "pellam-cli: " << where << message << '\n';
            return false;
        }
        return true;
    }

    // Writes the window to standard output, or saves it to the -o file.
    int Finish(std::ostream& out)
    {
        if (m_options.outputOption->count() == 0) {
            const std::string& text = m_builder.GetText();
            out.write(text.data(), std::streamsize(text.size()));
            out.flush();
            if (!out) {
                m_err << "pellam-cli: could not write to standard output\n";
                return kExitFailed;
            }
            return kExitOk;
        }
        // The save dialog hands over a full path; so does the command line.
        std::error_code error;
        std::string path = m_options.output.empty()
            ? std::string()
            : std::filesystem::absolute(m_options.output, error).string();
        if (m_options.output.empty() || error) {
            m_err << "pellam-cli: -o needs a file name\n";
            return kExitUsage;
        }
        return m_builder.Save(path) ? kExitOk : kExitFailed;
    }

private:
    // In a window that already holds its server lines, the form shows and
    // locks the remembered server: an entry that names none takes it, and one
    // that names another could never be made in the window.
    bool TakeWindowServer(LicenseFields& fields, const std::string& where)
    {
        if (fields.type != kFloating || !m_builder.HasServerLines())
            return true;
        m_builder.GetServer(m_serverName, m_serverHostId);
        if (fields.serverName.empty())
            fields.serverName = m_serverName;
        if (fields.serverHostId.empty())
            fields.serverHostId = m_serverHostId;
        if (fields.serverName == m_serverName && fields.serverHostId == m_serverHostId)
            return true;
        m_err << "pellam-cli: " << where << "the licence already has its server lines for server \""
              << m_serverName << "\" with host id \"" << m_serverHostId
              << "\"; this floating entry names server \"" << fields.serverName
              << "\" with host id \"" << fields.serverHostId
              << "\". Make it into a licence file of its own.\n";
        return false;
    }

    const MakeOptions& m_options;
    const FormDefaults& m_defaults;
    std::ostream& m_err;
    CCliPrompt m_prompt;
    CLicenseBuilder m_builder;
    std::string m_sharing;
    std::string m_serverName;
    std::string m_serverHostId;
};

// The input of `make`: a file (mapped when it is a regular file), or
// standard input for "-".
bool ReadInput(const std::string& name, std::istream& in, CInputText& input, std::ostream& err)
{
    if (name == "-") {
        Result<std::string> text = ReadStream(in);
        if (!text) {
            err << "pellam-cli: could not read standard input: " << text.reason() << '\n';
            return false;
        }
        input = CInputText(std::move(*text));
        return true;
    }
    Result<CInputText> opened = OpenInput(name);
    if (!opened) {
        err << "pellam-cli: cannot read \"" << name << "\": " << opened.reason() << '\n';
        return false;
    }
    input = std::move(*opened);
    return true;
}

int RunMake(const MakeOptions& o, const FormDefaults& defaults, std::istream& in, std::ostream& out,
    std::ostream& err)
{
    CMakeRun run(o, defaults, err);

    if (o.inputOption->count() == 0) {
        EntryInput entry;
        for (const TextFlag& flag : o.textFlags) {
            if (flag.option->count() > 0)
                entry.*flag.field = *flag.value;
        }
        entry.permanent = o.permanent;
        if (o.typeOption->count() > 0) {
            entry.type = ParseLicenseType(o.type);
            if (!entry.type) {
                err << "pellam-cli: --type: unknown licence type \"" << o.type
                    << "\" (expected demo, floating, node-locked or run-anywhere)\n";
                return kExitUsage;
            }
        }
        if (o.sharingOption->count() > 0) {
            const int choice = ParseSharingFlag(o.sharing);
            if (choice < 0) {
                err << "pellam-cli: --sharing: unknown sharing rule \"" << o.sharing
                    << "\" (expected none, user, host, user-and-host or site)\n";
                return kExitUsage;
            }
            entry.sharingChoice = choice;
        }
        if (!run.Add(entry, false, std::string()))
            return kExitFailed;
        return run.Finish(out);
    }

    if (AnyEntryFlagGiven(o)) {
        err << "pellam-cli: --input takes every entry from its lines; give no entry flags with "
               "it\n";
        return kExitUsage;
    }
    CInputText input;
    if (!ReadInput(o.input, in, input, err))
        return kExitFailed;

    // Every line is checked and composed before anything is written.
    CJsonLinesReader reader(input.Text());
    EntryInput entry;
    std::string error;
    for (;;) {
        const auto result = reader.Next(entry, error);
        if (result == CJsonLinesReader::kEnd)
            break;
        const std::string where = "line " + std::to_string(reader.LineNumber()) + ": ";
        if (result == CJsonLinesReader::kError) {
            err << "pellam-cli: " << where << error << '\n';
            return kExitUsage;
        }
        if (!run.Add(entry, true, where))
            return kExitFailed;
    }
    return run.Finish(out);
}

// The form's values as the window would start with them: the stored values
// of the Advanced and Optional pages and the stored vendor name.
FormDefaults LoadFormDefaults(IRegistry& registry, std::ostream& err)
{
    std::vector<StoredValue> values;
    std::string error;
    if (!ListStoredValues(registry, values, error))
        err << "pellam-cli: warning: " << error << "; using the default values\n";

    const AdvancedSettings advanced = LoadAdvancedSettings(registry);
    const OptionalSettings optional = LoadOptionalSettings(registry);
    FormDefaults defaults;
    defaults.version = advanced.version;
    defaults.startDate = advanced.startDate;
    defaults.sharingChoice = advanced.sharingChoice;
    defaults.vendorInfo = advanced.vendorInfo;
    defaults.port = optional.port;
    defaults.spxAddress = optional.spxAddress;
    defaults.daemonPath = optional.daemonPath;
    defaults.vendorName = LoadVendorName(registry);
    return defaults;
}

} // namespace

CMakeCommand::CMakeCommand(CLI::App& app)
    : m_options(std::make_unique<MakeOptions>())
{
    m_make = app.add_subcommand(
        "make", "Compose licence entries and write them to standard output or a file");
    AddMakeOptions(*m_make, *m_options);
}

CMakeCommand::~CMakeCommand() = default;

bool CMakeCommand::Parsed() const
{
    return m_make->parsed();
}

int CMakeCommand::Run(IRegistry& registry, std::istream& in, std::ostream& out, std::ostream& err)
{
    return RunMake(*m_options, LoadFormDefaults(registry, err), in, out, err);
}
