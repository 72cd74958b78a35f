// pellam-cli make: composes licence entries exactly as the window's "Make
// License" would, from flags or an input file, and writes them out.
#include "cli/MakeCommand.h"

#include "cli/Cli.h"
#include "cli/CliPrompt.h"
#include "cli/CommandInput.h"
#include "cli/CsvReader.h"
#include "cli/EntryRefusal.h"
#include "cli/JsonLinesReader.h"
#include "form/EntryFields.h"
#include "form/StoredForm.h"
#include "io/AtomicFile.h"
#include "text/AsciiCase.h"
#include "license/LicenseBuilder.h"

#include <CLI/CLI.hpp>
#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The flags of `make`. Each row of the table of the entry's fields has its
// flag; it counts as given when it appears on the command line, even with an
// empty value.
struct MakeOptions {
    std::string output;
    std::string input;
    std::string format;
    bool yes = false;
    bool force = false;
    bool permanent = false;

    std::array<std::string, std::size(kEntryFieldTable)> values;
    std::array<CLI::Option*, std::size(kEntryFieldTable)> fieldOptions {};
    CLI::Option* outputOption = nullptr;
    CLI::Option* inputOption = nullptr;
    CLI::Option* formatOption = nullptr;
    CLI::Option* permanentOption = nullptr;
};

namespace {

constexpr char kMakeExamples[] = R"(Examples:
  pellam-cli make --feature draw --days 30
  pellam-cli make --feature draw --permanent --type floating --count 10 \
      --server-name lic1 --server-hostid 80a1b2c3 --port 27000 -o acme.lic
  pellam-cli make --input customers.csv -o licenses/acme.lic --yes)";

void AddMakeOptions(CLI::App& make, MakeOptions& o)
{
    o.outputOption = make.add_option("-o,--output", o.output,
                             "Write the licence file here; - for standard output (the default)")
                         ->type_name("FILE");
    o.inputOption = make.add_option("--input", o.input,
                            "Read the entries from this JSON Lines or CSV file; - for standard "
                            "input")
                        ->type_name("FILE");
    o.formatOption = make.add_option("--format", o.format,
                             "The input's format, csv or jsonl (default: csv for a name ending "
                             "in .csv, jsonl otherwise)")
                         ->type_name("FORMAT")
                         ->check(CLI::IsMember({ "csv", "jsonl" }))
                         ->needs(o.inputOption);
    make.add_flag("-y,--yes", o.yes,
        "Answer Yes to the questions: overwrite a file, create a missing directory");
    make.add_flag("--force", o.force,
        "Write entries that a licence server could not read as meant (see `check`)");

    for (std::size_t i = 0; i < std::size(kEntryFieldTable); ++i) {
        const EntryFieldRow& row = kEntryFieldTable[i];
        o.fieldOptions[i]
            = make.add_option(std::string(row.flag), o.values[i], std::string(row.help))
                  ->type_name(std::string(row.placeholder));
        if (row.input == FieldInput::kExpiration) {
            o.permanentOption
                = make.add_flag("--permanent", o.permanent, "A licence that never expires");
            o.fieldOptions[i]->excludes(o.permanentOption);
        }
    }
    CLI::Option* days = o.fieldOptions[std::size_t(FindEntryKey("days") - kEntryFieldTable)];
    days->excludes(
        o.fieldOptions[std::size_t(&EntryFieldRowOf(EntryField::kExpiration) - kEntryFieldTable)]);
    days->excludes(o.permanentOption);
    make.footer(kMakeExamples);
}

bool AnyEntryFlagGiven(const MakeOptions& o)
{
    for (const CLI::Option* option : o.fieldOptions) {
        if (option->count() > 0)
            return true;
    }
    return o.permanentOption->count() > 0;
}

// The entry the flags give. Fails with a usage message naming the flag.
Result<void> EntryFromFlags(const MakeOptions& o, EntryInput& entry)
{
    entry = EntryInput();
    entry.permanent = o.permanent;
    for (std::size_t i = 0; i < std::size(kEntryFieldTable); ++i) {
        if (o.fieldOptions[i]->count() == 0)
            continue;
        const EntryFieldRow& row = kEntryFieldTable[i];
        if (Result<void> set = SetEntryValue(entry, row, o.values[i]); !set)
            return Fail(std::string(row.flag) + ": " + set.reason());
    }
    return {};
}

// Composes entries into one window, as a user pressing "Make License" would.
class CMakeRun {
public:
    CMakeRun(const MakeOptions& options, const FormDefaults& defaults, std::chrono::sys_days today,
        std::ostream& err)
        : m_options(options)
        , m_defaults(defaults)
        , m_today(today)
        , m_err(err)
        , m_prompt(err, options.yes)
        , m_builder(m_prompt)
    {
    }

    // Adds one entry; its messages start with `where` it came from. Returns
    // the exit status: a value the entry cannot have is a usage error, a
    // refused entry a failure.
    int Add(const EntryInput& entry, EntryPlace where)
    {
        LicenseFields fields;
        if (Result<void> resolved
            = ResolveEntry(entry, m_defaults, where.FromFile(), m_today, m_texts, fields);
            !resolved) {
            m_err << "pellam-cli: " << where << resolved.reason() << '\n';
            return kExitBadInput;
        }
        if (!TakeWindowServer(fields, where))
            return kExitFailed;

        // What the checker would call an error in the composed line refuses
        // the entry before anything is written.
        const EntrySource source { where,
            [&entry](EntryField field) { return IsFieldGiven(entry, field); } };
        if (!ReportMissingFields(fields, source, m_err))
            return kExitFailed;
        const bool writesServerLines = fields.type == kFloating && !m_builder.HasServerLines();
        if (!ReportEntryFindings(
                fields, writesServerLines, m_options.force, m_today, source, m_err))
            return kExitFailed;

        std::string message;
        if (!m_builder.AddEntry(fields, message)) {
            m_err << "pellam-cli: " << where << message << '\n';
            return kExitFailed;
        }
        return kExitOk;
    }

    // With -o, the text of a run from an input file goes into the file's
    // replacement as it is composed, so that a long run is never held whole:
    // nothing shows at the path before Save puts the file in place, and a run
    // that stops at a refused entry leaves it as it was. Where no replacement
    // can be made yet (its directory is missing, the file is not writable),
    // the text is kept whole and Save asks and reports at the end as usual.
    void WriteOutputAsComposed()
    {
        const std::optional<std::string> path = OutputPath();
        if (path && !path->empty() && m_composedFile.Open(*path))
            m_builder.WriteAsComposed(&m_composedFile);
    }

    // Writes the window to standard output, or saves it to the -o file.
    int Finish(std::ostream& out)
    {
        const std::optional<std::string> path = OutputPath();
        if (!path) {
            const std::string& text = m_builder.GetText();
            out.write(text.data(), std::streamsize(text.size()));
            out.flush();
            if (!out) {
                m_err << "pellam-cli: could not write to standard output\n";
                return kExitFailed;
            }
            return kExitOk;
        }
        if (path->empty()) {
            m_err << "pellam-cli: -o needs a file name\n";
            return kExitBadInput;
        }
        // Saving an empty window does nothing; a script must not take that
        // for a written file.
        if (m_builder.GetText().empty()) {
            m_err << "pellam-cli: the input holds no entries; nothing was written to \""
                  << m_options.output << "\"\n";
            return kExitFailed;
        }
        std::string savePath = *path;
        return m_builder.Save(savePath) ? kExitOk : kExitFailed;
    }

private:
    // The -o file as the save dialog would hand it over, a full path; the
    // empty text when it names none. No value when the text goes to
    // standard output.
    std::optional<std::string> OutputPath() const
    {
        if (m_options.outputOption->count() == 0 || m_options.output == "-")
            return std::nullopt;
        std::error_code error;
        std::string path = m_options.output.empty()
            ? std::string()
            : std::filesystem::absolute(m_options.output, error).string();
        return error ? std::string() : path;
    }

    // In a window that already holds its server lines, the form shows and
    // locks the remembered server: an entry that names none takes it, and one
    // that names another could never be made in the window.
    bool TakeWindowServer(LicenseFields& fields, EntryPlace where)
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
    const std::chrono::sys_days m_today;
    std::ostream& m_err;
    CCliPrompt m_prompt;
    CAtomicFile m_composedFile; // see WriteOutputAsComposed
    CLicenseBuilder m_builder;
    ResolvedTexts m_texts;
    std::string m_serverName;
    std::string m_serverHostId;
};

// The reader for the input's format: CSV when --format says so or the
// file's name ends in .csv, JSON Lines otherwise.
std::unique_ptr<IEntryReader> MakeReader(const MakeOptions& o, std::string_view text)
{
    const bool csv = o.formatOption->count() > 0 ? o.format == "csv"
                                                 : o.input.size() >= 4
            && EqualsIgnoringCase(std::string_view(o.input).substr(o.input.size() - 4), ".csv");
    if (csv)
        return std::make_unique<CCsvReader>(text);
    return std::make_unique<CJsonLinesReader>(text);
}

int RunMake(const MakeOptions& o, const FormDefaults& defaults, std::chrono::sys_days today,
    std::istream& in, std::ostream& out, std::ostream& err)
{
    CMakeRun run(o, defaults, today, err);

    if (o.inputOption->count() == 0) {
        EntryInput entry;
        if (Result<void> flags = EntryFromFlags(o, entry); !flags) {
            err << "pellam-cli: " << flags.reason() << '\n';
            return kExitBadInput;
        }
        if (const int status = run.Add(entry, EntryPlace {}); status != kExitOk)
            return status;
        return run.Finish(out);
    }

    if (AnyEntryFlagGiven(o)) {
        err << "pellam-cli: --input takes every entry from the file; give no entry flags with "
               "it\n";
        return kExitBadInput;
    }
    // The input is a mapping of the file where it can be, so it is not copied.
    const std::optional<CInputText> input = OpenCommandInput(o.input, in, err);
    if (!input)
        return kExitFailed;

    // Every entry is checked and composed before anything is in place.
    const std::unique_ptr<IEntryReader> reader = MakeReader(o, input->Text());
    run.WriteOutputAsComposed();
    EntryInput entry;
    for (;;) {
        const Result<bool> next = reader->Next(entry);
        if (!next) {
            err << "pellam-cli: " << reader->Where() << ": " << next.reason() << '\n';
            return kExitBadInput;
        }
        if (!*next)
            break;
        if (const int status = run.Add(entry, EntryPlace { reader.get() }); status != kExitOk)
            return status;
    }
    return run.Finish(out);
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

int CMakeCommand::Run(IRegistry& registry, std::chrono::sys_days today, std::istream& in,
    std::ostream& out, std::ostream& err)
{
    const LoadedFormDefaults loaded = LoadFormDefaults(registry);
    if (loaded.unreadable)
        err << "pellam-cli: warning: " << FailureText(*loaded.unreadable)
            << "; using the default values\n";
    return RunMake(*m_options, loaded.defaults, today, in, out, err);
}
