// The verify command: each entry's verdict, one a line, then a summary.
#include "cli/VerifyCommand.h"

#include "cli/Cli.h"
#include "cli/CommandInput.h"
#include "cli/FindingsOutput.h"
#include "cli/JsonText.h"
#include "io/ExitStatus.h"
#include "register/EntryVerdict.h"
#include "register/LicenseFileEntries.h"
#include "register/RegisterLocation.h"
#include "text/Printable.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

namespace {

// Takes the plural for every count but one, so 0 gives "0 entries" and 1 gives "1 entry".
std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// Writes one text line per entry as FILE:LINE: followed by the quoted feature, or "" when the
// entry has none, and then the verdict's own text.
void AppendVerdictLine(std::string& out, std::string_view file, const LicenseFileEntry& entry,
    const EntryVerdict& verdict)
{
    AppendPrintable(out, file);
    out += ':' + std::to_string(entry.line) + ": ";
    out += Quote(FieldOf(entry.fields, EntryField::kFeature).value_or(std::string()));
    out += VerdictText(verdict);
    out += '\n';
}

void AppendOptionalJson(std::string& out, const std::optional<std::string>& value)
{
    if (value)
        AppendJsonString(out, *value);
    else
        out += "null";
}

// Writes one JSON object per line; kWords is indexed by the verdict's numeric value, so its order
// must match the verdict enum and VerifyTally::counts. When the register holds no record, id,
// customer and issuedAt are all null.
void AppendVerdictJson(std::string& out, std::string_view file, const LicenseFileEntry& entry,
    const EntryVerdict& verdict)
{
    static constexpr std::string_view kWords[] = { "issued", "changed", "never issued" };
    out += "{\"file\":";
    AppendJsonString(out, file);
    out += ",\"line\":" + std::to_string(entry.line) + ",\"feature\":";
    AppendOptionalJson(out, FieldOf(entry.fields, EntryField::kFeature));
    out += ",\"verdict\":\"";
    out += kWords[std::size_t(verdict.verdict)];
    out += "\",\"id\":";
    if (verdict.record) {
        out += std::to_string(verdict.record->id) + ",\"customer\":";
        AppendJsonString(out, verdict.record->customer);
        out += ",\"issuedAt\":";
        AppendJsonString(out, verdict.record->issuedAt);
    } else {
        out += "null,\"customer\":null,\"issuedAt\":null";
    }
    out += ",\"changes\":[";
    for (std::size_t i = 0; i < verdict.changes.size(); ++i) {
        const FieldChange& change = verdict.changes[i];
        // Puts a comma before every change object except the first.
        out += i ? ",{\"field\":\"" : "{\"field\":\"";
        out += RecordFieldKey(change.field);
        out += "\",\"issued\":";
        AppendOptionalJson(out, change.issued);
        out += ",\"found\":";
        AppendOptionalJson(out, change.found);
        out += '}';
    }
    out += "]}\n";
}

// What the files verified so far held.
struct VerifyTally {
    // Indexed by the verdict's numeric value, in the same order as kWords in AppendVerdictJson.
    std::size_t counts[3] = {}; // by verdict: issued, changed, never issued
    std::size_t unreadableLines = 0;
    std::size_t unreadableFiles = 0;
};

// Appends to `text` the verdict of each entry of one file's `input`, then
// the errors of its lines that could not be read as an entry. Fails when the
// register cannot be read.
Result<void> VerifyFile(IRegister& reg, std::string_view name, std::string_view input,
    std::chrono::sys_days today, bool json, VerifyTally& tally, std::string& text)
{
    std::vector<Finding> findings;
    std::optional<Failure> failed;
    // The reader calls this once per entry and cannot be stopped, so after the first register
    // failure the remaining entries are skipped rather than verified.
    ReadLicenseFileEntries(input, today, findings, [&](const LicenseFileEntry& entry) {
        if (failed)
            return;
        Result<EntryVerdict> verdict = VerifyEntry(reg, entry.fields);
        if (!verdict) {
            failed = verdict.failure();
            return;
        }
        ++tally.counts[std::size_t(verdict->verdict)];
        if (json)
            AppendVerdictJson(text, name, entry, *verdict);
        else
            AppendVerdictLine(text, name, entry, *verdict);
    });
    // Text already appended for earlier entries stays in `text`, and Run flushes it before
    // reporting the failure.
    if (failed)
        return *failed;
    // Lines that cannot be read as an entry are no entry the register
    // could have issued: their errors are shown.
    for (const Finding& finding : findings) {
        // Only errors count as unreadable lines; other findings are neither shown nor tallied.
        if (!IsError(finding))
            continue;
        ++tally.unreadableLines;
        if (json)
            AppendFindingJson(text, name, finding);
        else
            AppendFindingLine(text, name, finding);
    }
    return {};
}

void AppendSummary(std::string& out, const VerifyTally& tally, std::size_t files)
{
    const std::size_t* counts = tally.counts;
    const std::size_t entries = counts[0] + counts[1] + counts[2];
    // Unreadable files are left out of the file count. For example, 3 files with one unreadable,
    // holding 3 issued entries and 1 changed, give "4 entries in 2 files: 3 issued, 1 changed, 0
    // never issued; 1 file could not be read".
    out += Counted(entries, "entry", "entries") + " in "
        + Counted(files - tally.unreadableFiles, "file", "files") + ": " + std::to_string(counts[0])
        + " issued, " + std::to_string(counts[1]) + " changed, " + std::to_string(counts[2])
        + " never issued";
    if (tally.unreadableLines > 0)
        out += "; " + Counted(tally.unreadableLines, "error", "errors");
    if (tally.unreadableFiles > 0)
        out += "; " + Counted(tally.unreadableFiles, "file", "files") + " could not be read";
    out += '\n';
}

} // namespace

CVerifyCommand::CVerifyCommand(CLI::App& app)
    : m_command(app.add_subcommand("verify",
        "Say of each entry of licence files whether the register issued it as it stands, "
        "changed, or never; exit 0 all issued, 1 any other, 2 a file cannot be read"))
{
    m_command->add_option("FILE", m_files, "Licence files to verify, - for standard input")
        ->required();
    m_command->add_flag("--json", m_json,
        "Print JSON Lines (file, line, feature, verdict, id, customer, issuedAt, changes)");
}

bool CVerifyCommand::Parsed() const
{
    return m_command->parsed();
}

int CVerifyCommand::Run(
    std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const
{
    Result<std::string> location = RegisterLocation();
    // A failure to find the register's location is carried into `opened`, so both failures take
    // the one error path below.
    Result<std::unique_ptr<IRegister>> opened = location
        ? OpenRegister(*location, RegisterAccess::kRead)
        : Result<std::unique_ptr<IRegister>>(location.failure());
    if (!opened) {
        err << "pellam-cli: " << FailureText(opened.failure()) << '\n';
        return kExitBadInput;
    }
    IRegister& reg = **opened;

    VerifyTally tally;
    COutputBuffer output(out);
    std::string& text = output.Text();
    for (const std::string& path : m_files) {
        // A file that cannot be opened is counted and skipped, and the remaining files are still
        // verified.
        const std::optional<CInputText> file = OpenCommandInput(path, in, err);
        if (!file) {
            ++tally.unreadableFiles;
            continue;
        }
        // Standard input is named "<stdin>" in verdict lines and JSON, never "-".
        const std::string_view name = path == "-" ? std::string_view("<stdin>") : path;
        const Result<void> verified
            = VerifyFile(reg, name, file->Text(), today, m_json, tally, text);
        if (!verified) {
            // Writes out the verdicts of the files verified so far; a failed flush is ignored,
            // because the register failure is the one reported.
            static_cast<void>(output.Flush());
            err << "pellam-cli: " << FailureText(verified.failure()) << '\n';
            return kExitBadInput;
        }
        output.WriteIfFull();
    }
    // The summary is left out of JSON output, so every output line stays one JSON object.
    if (!m_json)
        AppendSummary(text, tally, m_files.size());
    if (Result<void> written = output.Flush(); !written)
        return ReportFailure(err, written.failure());
    // An unreadable file outranks changed or never-issued entries, giving the status for a file
    // that cannot be read.
    if (tally.unreadableFiles > 0)
        return kExitBadInput;
    const std::size_t* counts = tally.counts;
    // Any changed entry, any never-issued entry or any unreadable line makes the run fail; only an
    // all-issued run, including one with no entries, exits with kExitOk.
    return counts[1] + counts[2] + tally.unreadableLines > 0 ? kExitFailed : kExitOk;
}
