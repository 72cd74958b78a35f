// The check command: each file's findings as they are found, then a summary
// line.
#include "cli/CheckCommand.h"

#include "check/LicenseChecker.h"
#include "check/LicenseInput.h"
#include "cli/FindingsOutput.h"
#include "io/ExitStatus.h"
#include "text/Printable.h"

#include <CLI/CLI.hpp>
#include <ostream>

namespace {

// For example, Counted(1, "error", "errors") gives "1 error" and Counted(0, ...) gives "0 errors".
std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// How a file is named in the findings.
std::string_view ShownName(const std::string& path)
{
    // The view points into `path`, which lives in m_files for the whole run.
    return path == "-" ? std::string_view("<stdin>") : std::string_view(path);
}

// How a file is named in a message about it.
std::string NamedInput(const std::string& path)
{
    return path == "-" ? std::string("standard input") : Quote(path);
}

} // namespace

CCheckCommand::CCheckCommand(CLI::App& app)
    : m_command(app.add_subcommand("check",
        "Check licence files: FILE:LINE:COLUMN: error|warning: text for each finding, then a "
        "summary; exit 0 no errors, 1 errors, 2 a file cannot be read"))
{
    // required() makes the parser refuse a check command that names no file.
    m_command->add_option("FILE", m_files, "Licence files to check, - for standard input")
        ->required();
    m_command->add_flag("--json", m_json,
        "Print the findings as JSON Lines (file, line, column, severity, field, text)");
}

bool CCheckCommand::Parsed() const
{
    return m_command->parsed();
}

int CCheckCommand::Run(
    std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const
{
    std::size_t errors = 0, warnings = 0, unreadable = 0;
    COutputBuffer output(out);
    // Findings are written as each file is read, so one file's output comes before the next file
    // is opened.
    for (const std::string& path : m_files) {
        const std::string_view name = ShownName(path);
        // Each finding is appended to the output text, which WriteIfFull writes once the buffer
        // has grown enough.
        const auto onFinding = [&](const Finding& finding) {
            if (m_json)
                AppendFindingJson(output.Text(), name, finding);
            else
                AppendFindingLine(output.Text(), name, finding);
            output.WriteIfFull();
        };
        // A new checker for each file makes its counts and findings start from nothing.
        CLicenseChecker checker(today, onFinding, nullptr, kKeptFindings);
        Result<CLicenseInput> input = CLicenseInput::Open(path, in);
        // A failure to open is turned into the same kind of result as a failure to read, so both
        // go through one report below.
        Result<void> read = input
            ? input->ReadLines([&](std::string_view text, LineEnd ending, bool plain) {
                  checker.ReadLine(text, ending, plain);
              })
            : Result<void>(input.failure());
        // For an unreadable file, Finish and the left-out note are skipped, and its counts are not
        // added to the totals.
        if (!read) {
            // The findings before the failure stand; the file counts as unread.
            err << "pellam-cli: cannot read " << NamedInput(path) << ": " << read.reason() << '\n';
            ++unreadable;
            continue;
        }
        checker.Finish();
        const FindingCounts& counts = checker.Counts();
        AppendLeftOut(output.Text(), name, counts, m_json);
        errors += counts.errors;
        warnings += counts.warnings;
        // Once the output cannot be written, the remaining files are not checked; the Flush below
        // reports the failure.
        if (output.Failed())
            break;
    }
    if (!m_json && !output.Failed()) {
        std::string& text = output.Text();
        // For example, 3 files with 2 errors and one unreadable file give "2 errors, 0 warnings in
        // 2 files; 1 file could not be read".
        text += Counted(errors, "error", "errors") + ", " + Counted(warnings, "warning", "warnings")
            + " in " + Counted(m_files.size() - unreadable, "file", "files");
        if (unreadable > 0)
            text += "; " + Counted(unreadable, "file", "files") + " could not be read";
        text += '\n';
    }
    // A failure to write returns kExitFailed before any unreadable file is taken into account.
    if (Result<void> written = output.Flush(); !written) {
        err << "pellam-cli: " << written.reason() << '\n';
        return kExitFailed;
    }
    // An unreadable file gives kExitBadInput even when other files had errors.
    if (unreadable > 0)
        return kExitBadInput;
    return errors > 0 ? kExitFailed : kExitOk;
}
