// The check command: each file's findings, then a summary line.
#include "cli/CheckCommand.h"

#include "check/LicenseChecker.h"

#include "cli/CommandInput.h"
#include "io/ExitStatus.h"
#include "cli/FindingsOutput.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

namespace {


std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

} // namespace

CCheckCommand::CCheckCommand(CLI::App& app)
    : m_command(app.add_subcommand("check",
        "Check licence files: FILE:LINE:COLUMN: error|warning: text for each finding, then a "
        "summary; exit 0 no errors, 1 errors, 2 a file cannot be read"))
{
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
    std::vector<Finding> findings;
    std::string text;
    for (const std::string& path : m_files) {
        const std::optional<CInputText> file = OpenCommandInput(path, in, err);
        if (!file) {
            ++unreadable;
            continue;
        }
        findings.clear();
        CheckLicenseText(file->Text(), today, findings);
        const auto fileErrors
            = std::size_t(std::count_if(findings.begin(), findings.end(), IsError));
        errors += fileErrors;
        warnings += findings.size() - fileErrors;
        text.clear();
        const std::string_view name
            = path == "-" ? std::string_view("<stdin>") : std::string_view(path);
        if (m_json)
            AppendFindingJson(text, name, findings);
        else
            AppendFindingLines(text, name, findings);
        out << text;
    }
    if (!m_json) {
        out << Counted(errors, "error", "errors") << ", "
            << Counted(warnings, "warning", "warnings") << " in "
            << Counted(m_files.size() - unreadable, "file", "files");
        if (unreadable > 0)
            out << "; " << Counted(unreadable, "file", "files") << " could not be read";
        out << '\n';
    }
    out.flush();
    if (unreadable > 0)
        return kExitBadInput;
    return errors > 0 ? kExitFailed : kExitOk;
}
