// pellam-cli make: composes licence entries exactly as the window's "Make
// License" would, from flags or an input file, and writes them out.
#include "cli/MakeCommand.h"

#include "cli/Cli.h"
#include "cli/CliPrompt.h"
#include "cli/CommandInput.h"
#include "cli/CsvReader.h"
#include "cli/EntryRefusal.h"
#include "cli/JsonLinesReader.h"
#include "cli/MakeRun.h"
#include "cli/MessageBuffer.h"
#include "cli/StandardOutput.h"
#include "entry/EntryFields.h"
#include "form/StoredForm.h"
#include "io/AtomicFile.h"
#include "io/ExitStatus.h"
#include "license/LicenseBuilder.h"
#include "license/PathUtils.h"
#include "register/RegisterLocation.h"
#include "register/RegisterRecorder.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr char kMakeExamples[] = R"(Examples:
  pellam-cli make --feature draw --days 30
  pellam-cli make --feature draw --permanent --type floating --count 10 \
      --server-name lic1 --server-hostid 80a1b2c3 --port 27000 -o acme.lic
  pellam-cli make --input customers.csv -o licenses/acme.lic --yes)";

// How much licence text gathers before it goes into the output file's
// replacement: large enough for few, large writes.
constexpr std::size_t kOutputChunk = std::size_t(1) << 20;

const EntryFieldRow& DaysRow()
{
    return *FindEntryKey("days");
}

const EntryFieldRow& ExpirationRow()
{
    return EntryFieldRowOf(EntryField::kExpiration);
}

// The help of an entry flag; the three ways to give the expiration say that
// they exclude each other.
std::string FlagHelp(const EntryFieldRow& row)
{
    std::string help(row.help);
    if (&row == &ExpirationRow())
        help += "; not with --permanent or --days";
    else if (&row == &DaysRow())
        help += "; not with --expiration or --permanent";
    return help;
}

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
    o.delimiterOption
        = make.add_option("--delimiter", o.delimiter,
                  "What separates the cells of a CSV input: , ; or tab (default: "
                  "the one its header line holds)")
              ->type_name("CHAR")
              ->check([](const std::string& value) {
                  return value == "," || value == ";" || value == "tab" || value == "\t"
                      ? std::string()
                      : "expected , ; or tab, not " + Quote(value);
              })
              ->needs(o.inputOption);
    make.add_flag("-y,--yes", o.yes,
        "Answer Yes to the questions: overwrite a file, create a missing folder");
    make.add_flag("--force", o.force,
        "Write entries that a licence server could not read as meant (see `check`)");
    o.customerOption = make.add_option("--customer", o.customer,
                               "The customer the register records the entries for (default: "
                               "the output file's name without its extension)")
                           ->type_name("NAME");
    o.noRecordOption = make.add_flag("--no-record", o.noRecord,
        "Write without recording the entries in the register of issued licences");

    for (std::size_t i = 0; i < std::size(kEntryFieldTable); ++i) {
        const EntryFieldRow& row = kEntryFieldTable[i];
        if (IsBatchKey(row))
            continue;
        o.fieldOptions[i] = make.add_option(std::string(row.flag), o.values[i], FlagHelp(row))
                                ->type_name(std::string(row.placeholder));
        if (&row == &ExpirationRow()) {
            o.permanentOption = make.add_flag("--permanent", o.permanent,
                "A licence that never expires; not with --expiration or --days");
        }
    }
    make.footer(kMakeExamples);
}

// What the command line asks for beyond what the parser checks: one way to
// give the expiration, no entry flags beside --input, a file name after -o.
Result<void> CheckMakeUsage(const MakeOptions& o)
{
    std::vector<std::string> expiration;
    for (const CLI::Option* option :
        { o.FieldOption(ExpirationRow()), o.permanentOption, o.FieldOption(DaysRow()) }) {
        if (option->count() > 0)
            expiration.push_back(option->get_name());
    }
    if (expiration.size() > 1)
        return FailInput(expiration[0] + " and " + expiration[1] + " exclude each other");

    const bool entryFlags = o.permanentOption->count() > 0
        || std::any_of(o.fieldOptions.begin(), o.fieldOptions.end(),
            [](const CLI::Option* option) { return option && option->count() > 0; });
    if (o.inputOption->count() > 0 && entryFlags)
        return FailInput("--input takes every entry from the file; give no entry flags with it");
    if (o.outputOption->count() > 0 && o.output.empty())
        return FailInput("-o needs a file name");
    if (o.customerOption->count() > 0 && o.customer.empty())
        return FailInput("--customer needs a name");
    return {};
}

// The entry the flags give. A type or sharing rule that names nothing fails,
// naming the flag.
Result<void> EntryFromFlags(const MakeOptions& o, EntryInput& entry)
{
    entry = EntryInput();
    entry.permanent = o.permanent;
    for (std::size_t i = 0; i < std::size(kEntryFieldTable); ++i) {
        if (!o.fieldOptions[i] || o.fieldOptions[i]->count() == 0)
            continue;
        const EntryFieldRow& row = kEntryFieldTable[i];
        if (Result<void> set = SetEntryValue(entry, row, o.values[i]); !set) {
            Failure failure = set.failure();
            failure.reason = std::string(row.flag) + ": " + failure.reason;
            return failure;
        }
    }
    return {};
}

// A register that cannot record refuses the run: nothing issued goes
// unrecorded. The failure names the register file and its reason, and the
// command's way to write without recording where it has one (a renewal
// has none: it is issued from the register's own records).
Failure RegisterRefusal(const MakeOptions& o, Failure failure)
{
    failure.kind = FailureKind::kFailed;
    failure.reason += o.noRecordOption
        ? "; nothing was written (--no-record writes without recording)"
        : "; nothing was written";
    return failure;
}

bool ToStandardOutput(const MakeOptions& o)
{
    return o.outputOption->count() == 0 || o.output == "-";
}

// Whether the run records what it writes: a licence written to a file, or to
// standard output when that is a pipe or a file, leaves the program; one
// shown on a terminal is a preview.
bool Records(const MakeOptions& o, bool outputIsTerminal)
{
    return !o.noRecord && (!ToStandardOutput(o) || !outputIsTerminal);
}

// The customer the entries are recorded for: --customer, or else the output
// file's name without its extension, "-" for standard output.
std::string CustomerOf(const MakeOptions& o)
{
    if (o.customerOption->count() > 0)
        return o.customer;
    if (ToStandardOutput(o))
        return "-";
    return std::filesystem::path(o.output).stem().string();
}

// The register that the run records into, opened for writing.
Result<std::unique_ptr<IRegister>> OpenForRecording()
{
    const Result<std::string> location = RegisterLocation();
    if (!location)
        return location.failure();
    return OpenRegister(*location, RegisterAccess::kWrite);
}

// Why an existing file at the -o path cannot be replaced.
std::string_view NotReplaceable(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    return "it is not writable";
}

// Where a licence text goes: standard output, or a file (-o, or a batch's
// `file`), which is replaced whole once every entry has been made, after its
// questions.
class CLicenseOutput {
public:
    // `named` is the file as the user named it; none for standard output.
    CLicenseOutput(CCliPrompt& prompt, std::optional<std::string> named)
        : m_prompt(prompt)
        , m_named(std::move(named))
        , m_path(FullPath())
    {
    }

    // Lets a long run go into the file's replacement as it is composed, so
    // that it is never held whole: nothing shows at the path before the end,
    // and a run that stops at a refused entry leaves it as it was. Where no
    // replacement can be made yet (its folder is missing, the file is not
    // writable), the text is kept whole and the end asks and reports as
    // usual.
    void WriteAsComposed()
    {
        if (m_path) {
            // A replacement that cannot be made now leaves the file closed.
            [[maybe_unused]] const Result<void> opened = m_file.Open(*m_path);
        }
    }

    // Takes the text composed so far into the file's replacement, when there
    // is one and enough text has gathered.
    Result<void> Collect(CLicenseBuilder& builder)
    {
        if (!m_file.IsOpen() || builder.GetText().size() < kOutputChunk)
            return {};
        builder.TakeText(m_chunk);
        m_taken = true;
        if (Result<void> written = m_file.Write(m_chunk); !written)
            return CannotWrite(written.reason());
        return {};
    }

    // Whether the text goes to a file rather than standard output.
    bool ToFile() const { return m_path.has_value(); }

    // Asks the questions about the file (replace it? create its folder?), once
    // the text is whole; nothing to ask for standard output.
    Result<void> Ready(const CLicenseBuilder& builder)
    {
        if (!m_path)
            return {};
        // A script must not take a run without entries for a written file.
        if (builder.GetText().empty() && !m_taken)
            return Fail("the input holds no entries; nothing was written to " + Named());
        return ConfirmTarget();
    }

    // Writes the licence text to standard output, or puts the file in place.
    Result<void> Put(CLicenseBuilder& builder, std::ostream& out)
    {
        if (!m_path)
            return WriteStandardOutput(out, builder.GetText());
        Result<void> written;
        if (m_file.IsOpen()) {
            builder.TakeText(m_chunk);
            written = m_file.Write(m_chunk);
            if (written)
                written = m_file.Commit();
        } else {
            written = ReplaceFile(*m_path, builder.GetText());
        }
        return written ? written : CannotWrite(written.reason());
    }

    // The file as the user named it, quoted for a message.
    std::string Named() const { return m_named ? Quote(*m_named) : "standard output"; }

private:
    // The file as a full path; none when the text goes to standard output.
    std::optional<std::string> FullPath() const
    {
        if (!m_named)
            return std::nullopt;
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(*m_named, error);
        return error ? *m_named : full.string();
    }

    Failure CannotWrite(std::string_view reason) const
    {
        return Fail("cannot write " + Named() + ": " + std::string(reason));
    }

    // Asks before an existing file is replaced (No unless answered) and
    // before a missing folder is created (Yes unless answered, as the window
    // offers it); refuses a path that cannot be a licence file.
    Result<void> ConfirmTarget()
    {
        const Result<FileEntry> entry = LookUpFile(*m_path);
        if (!entry)
            return CannotWrite(entry.reason());
        if (entry->exists) {
            if (!entry->writable)
                return CannotWrite(NotReplaceable(entry->info));
            if (!m_prompt.Ask(Named() + " already exists; overwrite it?", false))
                return Fail(std::string(m_prompt.RefusalReason()));
            return {};
        }
        PathParts parts;
        std::string error;
        if (SplitPath(std::string_view(*m_path), &parts, error) != 0)
            return CannotWrite(error);
        // The record now names the folder that should hold the file.
        if (parts.count > 0)
            --parts.count;
        if (!DirectoryMissing(parts))
            return {};
        const std::string folder = Quote(std::filesystem::path(*m_named).parent_path().string());
        if (!m_prompt.Ask("the folder " + folder + " does not exist; create it?", true))
            return Fail(std::string(m_prompt.RefusalReason()));
        if (MakeDirectories(&parts, error) != 0)
            return Fail("cannot create the folder " + folder + ": " + error);
        return {};
    }

    CCliPrompt& m_prompt;
    const std::optional<std::string> m_named;
    const std::optional<std::string> m_path;
    CAtomicFile m_file; // the replacement, while the text goes into it as composed
    std::string m_chunk;
    bool m_taken = false; // text has gone into the replacement
};

// The entries of recorded licences, each with every field as issued and a new
// expiration; messages name each by its record ("record 5").
class CRecordReader final : public IEntryReader {
public:
    CRecordReader(std::span<const RecordToRenew> records, const NewExpiration& expiration)
        : m_records(records)
        , m_expiration(expiration)
    {
    }

    Result<bool> Next(EntryInput& entry) override
    {
        if (m_next >= m_records.size())
            return false;
        m_current = m_next++;
        const IssuedRecord& record = *m_records[m_current].record;
        entry = EntryInput();
        for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
            const EntryField field = EntryField(i);
            const std::optional<std::string>& value = record.fields[i];
            if (field == EntryField::kExpiration || !value)
                continue;
            if (Result<void> set = SetEntryValue(entry, EntryFieldRowOf(field), *value); !set) {
                Failure failure = set.failure();
                failure.reason = Where() + ": " + failure.reason;
                return failure;
            }
        }
        if (m_expiration.date)
            entry.expiration = *m_expiration.date;
        else if (m_expiration.days)
            entry.days = *m_expiration.days;
        else
            entry.permanent = true;
        return true;
    }

    std::string Where() const override
    {
        return "record " + std::to_string(m_records[m_current].record->id);
    }

    const RecordToRenew& Current() const { return m_records[m_current]; }

private:
    std::span<const RecordToRenew> m_records;
    const NewExpiration& m_expiration;
    std::size_t m_next = 0;
    std::size_t m_current = 0;
};

// How an entry is recorded, where it differs from the run's own: the record
// it renews, and its customer.
struct EntryRecording {
    const RenewalLink* renewal = nullptr;
    std::optional<std::string_view> customer;
};

// One licence text of a run and where it goes: standard output or the -o
// file, or a file that a batch's `file` key names. Each is its own licence
// window, whose floating entries share its SERVER and DAEMON lines.
struct CLicenseWindow {
    CLicenseWindow(CCliPrompt& prompt, std::optional<std::string> named)
        : builder(prompt)
        , output(prompt, named)
        , recordedAs(named ? *named : std::string("-"))
        , customer(named ? std::filesystem::path(*named).stem().string() : std::string("-"))
    {
    }

    CLicenseBuilder builder;
    CLicenseOutput output;
    std::string recordedAs; // the file as the register is told it, "-" for standard output
    std::string customer; // of its entries, unless they or --customer name one
    bool used = false;
};

// Composes entries into licence texts, as a user pressing "Make License"
// would, and says what is wrong with each.
class CLicenseRun {
public:
    CLicenseRun(const MakeOptions& options, const FormDefaults& defaults,
        std::chrono::sys_days today, std::ostream& err, ITerminal* terminal)
        : m_options(options)
        , m_defaults(defaults)
        , m_today(today)
        , m_err(err)
        , m_prompt(err, options.yes, terminal)
        , m_main(m_prompt,
              ToStandardOutput(options) ? std::nullopt : std::optional<std::string>(options.output))
    {
        if (!ToStandardOutput(options)) {
            m_mainPath = AbsoluteOutputPath(options.output);
            m_batchFolder = std::filesystem::path(options.output).parent_path();
        }
    }

    // Adds one entry after checking it; its warnings are written with
    // `where` it came from in front. Fails when the entry is refused.
    Result<void> Add(const EntryInput& entry, EntryPlace where, const EntryRecording& how = {})
    {
        const Result<CLicenseWindow*> window = WindowOf(entry);
        if (!window)
            return window.failure();
        CLicenseBuilder& builder = (*window)->builder;
        LicenseFields fields;
        if (Result<void> resolved = Resolve(entry, where, fields); !resolved)
            return resolved;
        if (Result<void> server = TakeWindowServer(builder, fields); !server)
            return server;

        // What the checker would call an error in the composed line refuses
        // the entry before anything is written.
        const EntrySource source { where, entry };
        if (const std::vector<EntryField> missing = MissingFields(fields); !missing.empty())
            return MissingFieldsFailure(missing, source);
        const bool writesServerLines = fields.type == kFloating && !builder.HasServerLines();
        if (Result<void> checked
            = Report(EntryFindings(fields, writesServerLines, m_today, source), source, fields);
            !checked)
            return checked;
        // A field that no finding is about may hold a line break as well.
        if (const std::optional<EntryField> broken = FindFieldWithLineBreak(fields))
            return LineBreakFailure(*broken, fields, source);

        std::string message;
        const std::size_t before = builder.GetText().size();
        if (!builder.AddEntry(fields, message))
            return Fail(std::move(message));
        (*window)->used = true;
        if (m_recorder) {
            const std::string_view lines = std::string_view(builder.GetText()).substr(before);
            if (Result<void> recorded
                = Record(**window, CustomerOf(entry, **window, how), fields, lines, how.renewal);
                !recorded)
                return recorded;
        }
        if (*window != &m_main)
            return {};
        return m_main.output.Collect(m_main.builder);
    }

    void WriteOutputAsComposed() { m_main.output.WriteAsComposed(); }

    // Records every entry added from now on with `recorder`, whose recording
    // has begun for `file` and `customer`.
    void RecordWith(CRegisterRecorder& recorder, std::string file, std::string customer)
    {
        m_recorder = &recorder;
        m_recordedFile = std::move(file);
        m_customer = std::move(customer);
    }

    // Writes the texts out: first every question about every file, then the
    // register records every entry as pending, then each file is put in
    // place in turn (or the text leaves on standard output) and its entries
    // are confirmed as issued. A file that could not be put in place leaves
    // its entries, and those of the files after it, marked as never written,
    // and those files as they were. Text that failed part-way to standard
    // output may have left in part: its entries stay pending, and the next
    // command that opens the register settles them as unconfirmed.
    Result<void> Finish(std::ostream& out)
    {
        const std::vector<CLicenseWindow*> windows = WindowsToWrite();
        for (CLicenseWindow* window : windows) {
            if (Result<void> ready = window->output.Ready(window->builder); !ready)
                return ready;
        }
        if (m_recorder) {
            if (const Result<RecordedEntries> recorded = m_recorder->RecordPending(); !recorded)
                return RegisterRefusal(m_options, recorded.failure());
        }
        std::string written;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            CLicenseWindow& window = *windows[i];
            const Result<void> put = window.output.Put(window.builder, out);
            if (!put)
                return PartWritten(windows, i, put.failure(), written);
            Confirm(window);
            written += (written.empty() ? "" : ", ") + window.output.Named();
        }
        return {};
    }

private:
    // The customer an entry is recorded for: the renewal's own, the entry's
    // `customer`, --customer, or the one of its licence file's name.
    std::string_view CustomerOf(
        const EntryInput& entry, const CLicenseWindow& window, const EntryRecording& how) const
    {
        if (how.customer)
            return *how.customer;
        if (entry.customer && !entry.customer->empty())
            return *entry.customer;
        if (m_options.customerOption->count() > 0)
            return m_options.customer;
        return window.customer;
    }

    // Records the entry just added to `window` (its exact `lines`), first
    // turning the recording to that window's file and `customer`.
    Result<void> Record(const CLicenseWindow& window, std::string_view customer,
        const LicenseFields& fields, std::string_view lines, const RenewalLink* renewal)
    {
        if (window.recordedAs != m_recordedFile || customer != m_customer) {
            if (Result<void> switched = m_recorder->Switch(window.recordedAs, customer); !switched)
                return RegisterRefusal(m_options, switched.failure());
            m_recordedFile = window.recordedAs;
            m_customer = customer;
        }
        if (Result<std::int64_t> added = m_recorder->Add(fields, lines, renewal); !added)
            return RegisterRefusal(m_options, added.failure());
        return {};
    }

    // The run's own window, unless only named files were used, then every
    // named file in the order of first use.
    std::vector<CLicenseWindow*> WindowsToWrite()
    {
        std::vector<CLicenseWindow*> windows;
        if (m_main.used || m_files.empty())
            windows.push_back(&m_main);
        for (CLicenseWindow& file : m_files)
            windows.push_back(&file);
        return windows;
    }

    // Marks the entries of a window that was put in place as issued; when
    // the register cannot be told, they stay pending and a warning says so.
    void Confirm(const CLicenseWindow& window)
    {
        if (!m_recorder)
            return;
        if (Result<void> confirmed = m_recorder->Confirm(window.recordedAs); !confirmed)
            m_err << "pellam-cli: warning: " << FailureText(confirmed.failure())
                  << "; the entries stay pending until the next command that opens "
                     "the register finds the file\n";
    }

    // Putting `windows[failed]` in place failed: its entries and those of
    // every window after it are marked never written, and the failure says
    // which files were written and which were left as they were.
    Failure PartWritten(const std::vector<CLicenseWindow*>& windows, std::size_t failed,
        Failure failure, const std::string& written)
    {
        std::string left;
        for (std::size_t j = failed; j < windows.size(); ++j) {
            // When this fails too, the entries stay pending and the next
            // command finds that the file holds none of them.
            if (m_recorder && windows[j]->output.ToFile()) [[maybe_unused]]
                const Result<void> abandoned = m_recorder->Abandon(windows[j]->recordedAs);
            if (j > failed || windows[j]->output.ToFile())
                left += (left.empty() ? "" : ", ") + windows[j]->output.Named();
        }
        if (windows.size() == 1)
            return failure;
        failure.reason += "\nwritten before the failure: " + (written.empty() ? "none" : written)
            + "; not written, and left as they were: " + left;
        return failure;
    }

    // The window of the entry's licence file: the run's own (-o or standard
    // output), or the one of the file that its `file` key names. That file
    // lies in the folder of -o (the current folder without one); a path that
    // is absolute or climbs out with ".." is refused as wrong input, so that
    // a spreadsheet cannot write anywhere but where the command line points.
    Result<CLicenseWindow*> WindowOf(const EntryInput& entry)
    {
        if (!entry.file || entry.file->empty())
            return &m_main;
        const std::filesystem::path file(*entry.file);
        if (file.is_absolute())
            return FailInput("\"file\" " + Quote(*entry.file)
                + " is an absolute path; name the file relative to the folder of -o (or the "
                  "current folder)");
        for (const std::filesystem::path& part : file) {
            if (part == "..")
                return FailInput("\"file\" " + Quote(*entry.file)
                    + " climbs out of the folder of -o (or the current folder) with \"..\"");
        }
        if (!file.has_filename() || file.filename() == ".")
            return FailInput("\"file\" " + Quote(*entry.file) + " names a folder, not a file");
        const std::string named = (m_batchFolder / file).lexically_normal().string();
        const std::string path = AbsoluteOutputPath(named);
        if (m_mainPath && path == *m_mainPath)
            return &m_main;
        if (const auto known = m_filesByPath.find(path); known != m_filesByPath.end())
            return known->second;
        CLicenseWindow& window = m_files.emplace_back(m_prompt, named);
        m_filesByPath.emplace(path, &window);
        return &window;
    }

    Result<void> Resolve(const EntryInput& entry, EntryPlace where, LicenseFields& fields)
    {
        const EntrySource source { where, entry };
        Result<void> resolved = ResolveEntry(entry, m_defaults, where.FromFile(), m_today, m_texts,
            fields, [&source](EntryField field) { return DateSubjectOf(field, source); });
        if (resolved)
            return {};
        Failure failure = resolved.failure();
        // A number of days beside an expiration date or a permanent licence
        // is an entry that contradicts itself, as two flags that exclude each
        // other are: not a value the entry cannot have.
        if (entry.days && (entry.expiration || entry.permanent))
            failure.kind = FailureKind::kBadInput;
        return failure;
    }

    // In a window that already holds its server lines, the form shows and
    // locks the remembered server: an entry that names none takes it, and one
    // that names another could never be made in the window.
    Result<void> TakeWindowServer(const CLicenseBuilder& builder, LicenseFields& fields)
    {
        if (fields.type != kFloating || !builder.HasServerLines())
            return {};
        builder.GetServer(m_serverName, m_serverHostId);
        if (fields.serverName.empty())
            fields.serverName = m_serverName;
        if (fields.serverHostId.empty())
            fields.serverHostId = m_serverHostId;
        if (fields.serverName == m_serverName && fields.serverHostId == m_serverHostId)
            return {};
        return Fail("the licence already has its server lines for server " + Quote(m_serverName)
            + " with host id " + Quote(m_serverHostId) + "; this floating entry names server "
            + Quote(fields.serverName) + " with host id " + Quote(fields.serverHostId)
            + ". Make it into a licence file of its own.");
    }

    // Writes the warnings (and, with --force, the errors) about the entry;
    // fails with the errors otherwise. A finding about a value the entry
    // takes from the stored form, such as the vendor name "unknown" when none
    // is stored, is the same for every entry that takes it: it is written
    // once a run rather than once an entry. A field that holds a line break
    // would split the entry's line, so --force does not pass it, nor then
    // the entry's other errors, which are never written.
    Result<void> Report(const std::vector<Finding>& findings, const EntrySource& source,
        const LicenseFields& fields)
    {
        if (findings.empty())
            return {};
        const bool unforceable
            = std::any_of(findings.begin(), findings.end(), [&fields](const Finding& finding) {
                  return IsError(finding) && finding.field
                      && FieldHasLineBreak(fields, *finding.field);
              });
        const bool forced = m_options.force && !unforceable;
        std::string errors;
        for (const Finding& finding : findings) {
            const bool error = IsError(finding);
            if (error && !forced) {
                errors += errors.empty() ? "" : "\n";
                errors += finding.text;
                continue;
            }
            if (finding.field && !source.Gives(*finding.field)
                && !m_saidOnce.insert(finding.text).second)
                continue;
            m_err << "pellam-cli: " << source.place << (error ? "" : "warning: ") << finding.text
                  << (error ? " (written anyway: --force)\n" : "\n");
        }
        if (!errors.empty()) {
            if (m_options.force)
                errors += "\na field with a line break is never written, not even with --force";
            return Fail(std::move(errors));
        }
        return {};
    }

    const MakeOptions& m_options;
    const FormDefaults& m_defaults;
    const std::chrono::sys_days m_today;
    std::ostream& m_err;
    CCliPrompt m_prompt;
    CLicenseWindow m_main;
    std::optional<std::string> m_mainPath; // absolute; none for standard output
    std::filesystem::path m_batchFolder; // where a batch's files go: the folder of -o
    std::deque<CLicenseWindow> m_files; // a batch's other files, in the order first named
    std::unordered_map<std::string, CLicenseWindow*> m_filesByPath;
    ResolvedTexts m_texts;
    CRegisterRecorder* m_recorder = nullptr;
    std::string m_recordedFile; // where the entries recorded now go, as the register is told
    std::string m_customer; // of the entries recorded now
    std::string m_serverName;
    std::string m_serverHostId;
    std::set<std::string> m_saidOnce; // findings about stored values already written
};

// The reader for the input's format: CSV when --format says so, or without
// it when the file's name ends in .csv or a --delimiter is given; JSON Lines
// otherwise.
Result<std::unique_ptr<IEntryReader>> MakeReader(const MakeOptions& o, std::string_view text)
{
    const std::string_view name = o.input;
    const bool delimited = o.delimiterOption->count() > 0;
    const bool csv = o.formatOption->count() > 0 ? o.format == "csv"
                                                 : delimited
            || (name.size() >= 4 && EqualsIgnoringCase(name.substr(name.size() - 4), ".csv"));
    if (!csv) {
        if (delimited)
            return FailInput("--delimiter is for CSV input, and --format says jsonl");
        return std::unique_ptr<IEntryReader>(
            std::make_unique<CJsonLinesReader>(text, InputName(o.input)));
    }
    std::optional<char> delimiter;
    if (delimited)
        delimiter = o.delimiter == "tab" ? '\t' : o.delimiter.front();
    return std::unique_ptr<IEntryReader>(
        std::make_unique<CCsvReader>(text, InputName(o.input), delimiter));
}

int MakeFromFlags(const MakeOptions& o, CLicenseRun& run, std::ostream& out, std::ostream& err)
{
    EntryInput entry;
    Result<void> made = EntryFromFlags(o, entry);
    if (made)
        made = run.Add(entry, EntryPlace {});
    if (made)
        made = run.Finish(out);
    return made ? kExitOk : ReportFailure(err, made.failure());
}

int MakeFromInput(
    const MakeOptions& o, CLicenseRun& run, std::istream& in, std::ostream& out, std::ostream& err)
{
    // The input is a mapping of the file where it can be, so it is not copied.
    const std::optional<CInputText> input = OpenCommandInput(o.input, in, err);
    if (!input)
        return kExitBadInput;

    // Every entry is checked and composed before anything is in place.
    const Result<std::unique_ptr<IEntryReader>> reader = MakeReader(o, input->Text());
    if (!reader)
        return ReportFailure(err, reader.failure());
    run.WriteOutputAsComposed();
    EntryInput entry;
    std::size_t entries = 0;
    for (;;) {
        const Result<bool> next = (*reader)->Next(entry);
        if (!next) {
            // The reader's failures carry their place and their kind: an
            // input it cannot read, or a value no entry can have.
            return ReportFailure(err, next.failure());
        }
        if (!*next)
            break;
        ++entries;
        const EntryPlace where { reader->get() };
        if (Result<void> added = run.Add(entry, where); !added)
            return ReportFailure(err, added.failure(), where.Text());
    }
    // An input without entries writes nothing, not even an empty licence,
    // which a script could take for the licence it asked for.
    if (entries == 0) {
        Failure none = Fail("the input holds no entries; nothing was written");
        none.file = InputName(o.input);
        return ReportFailure(err, none);
    }
    const Result<void> finished = run.Finish(out);
    return finished ? kExitOk : ReportFailure(err, finished.failure());
}

// Opens the register when the run records what it writes, and begins the
// recording for `customer`, before anything is composed: a run that cannot
// record writes nothing. Then `compose` adds the entries and finishes.
int Issue(const MakeOptions& o, const FormDefaults& defaults, std::chrono::sys_days today,
    std::ostream& messages, ITerminal* terminal, bool outputIsTerminal, const std::string& customer,
    const std::function<int(CLicenseRun&)>& compose)
{
    std::unique_ptr<IRegister> reg;
    std::optional<CRegisterRecorder> recorder;
    const std::string file = ToStandardOutput(o) ? std::string("-") : o.output;
    if (Records(o, outputIsTerminal)) {
        Result<std::unique_ptr<IRegister>> opened = OpenForRecording();
        if (!opened)
            return ReportFailure(messages, RegisterRefusal(o, opened.failure()));
        reg = std::move(*opened);
        recorder.emplace(*reg);
        if (Result<void> begun = recorder->Begin(file, customer); !begun)
            return ReportFailure(messages, RegisterRefusal(o, begun.failure()));
    }
    CLicenseRun run(o, defaults, today, messages, terminal);
    if (recorder)
        run.RecordWith(*recorder, file, customer);
    return compose(run);
}

} // namespace

CMakeLicenseCommand::CMakeLicenseCommand(CLI::App& app)
    : m_options(std::make_unique<MakeOptions>())
{
    m_make = app.add_subcommand(
        "make", "Compose licence entries and write them to standard output or a file");
    AddMakeOptions(*m_make, *m_options);
}

CMakeLicenseCommand::~CMakeLicenseCommand() = default;

bool CMakeLicenseCommand::Parsed() const
{
    return m_make->parsed();
}

int CMakeLicenseCommand::Run(IRegistry& registry, std::chrono::sys_days today, std::istream& in,
    std::ostream& out, std::ostream& err, ITerminal* terminal, bool outputIsTerminal)
{
    // Messages gather and go out in large pieces, and before a question.
    CMessageBuffer messages(err);
    const MakeOptions& o = *m_options;
    if (Result<void> usage = CheckMakeUsage(o); !usage)
        return ReportFailure(messages, usage.failure());
    const LoadedFormDefaults loaded = LoadFormDefaults(registry);
    if (loaded.unreadable)
        messages << "pellam-cli: warning: " << FailureText(*loaded.unreadable)
                 << "; using the default values\n";
    return Issue(o, loaded.defaults, today, messages, terminal, outputIsTerminal, CustomerOf(o),
        [&](CLicenseRun& run) {
            if (o.inputOption->count() == 0)
                return MakeFromFlags(o, run, out, messages);
            return MakeFromInput(o, run, in, out, messages);
        });
}

int IssueRenewals(const MakeOptions& o, IRegistry& registry, std::span<const RecordToRenew> records,
    const NewExpiration& expiration, std::chrono::sys_days today, std::ostream& out,
    std::ostream& err, ITerminal* terminal, bool outputIsTerminal)
{
    CMessageBuffer messages(err);
    if (records.empty())
        return kExitOk;
    const LoadedFormDefaults loaded = LoadFormDefaults(registry);
    if (loaded.unreadable)
        messages << "pellam-cli: warning: " << FailureText(*loaded.unreadable)
                 << "; using the default values\n";
    const bool ownCustomer = o.customerOption->count() == 0;
    const std::string firstCustomer = ownCustomer ? records.front().record->customer : o.customer;
    return Issue(o, loaded.defaults, today, messages, terminal, outputIsTerminal, firstCustomer,
        [&](CLicenseRun& run) {
            CRecordReader reader(records, expiration);
            EntryInput entry;
            for (;;) {
                const Result<bool> next = reader.Next(entry);
                if (!next)
                    return ReportFailure(messages, next.failure());
                if (!*next)
                    break;
                const RecordToRenew& renewed = reader.Current();
                EntryRecording how;
                how.renewal = &renewed.link;
                if (ownCustomer)
                    how.customer = renewed.record->customer;
                const EntryPlace where { &reader };
                if (Result<void> added = run.Add(entry, where, how); !added)
                    return ReportFailure(messages, added.failure(), where.Text());
            }
            const Result<void> finished = run.Finish(out);
            return finished ? kExitOk : ReportFailure(messages, finished.failure());
        });
}
