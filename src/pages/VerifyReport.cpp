// The verdicts on a licence file's entries, for a message box.
#include "pages/VerifyReport.h"

#include "io/FileRead.h"
#include "register/EntryVerdict.h"
#include "register/LicenseFileEntries.h"
#include "text/Printable.h"

#include <optional>
#include <vector>

namespace {

std::string VerdictLine(const LicenseFileEntry& entry, const EntryVerdict& verdict)
{
    return "line " + std::to_string(entry.line) + ": "
        + Quote(FieldOf(entry.fields, EntryField::kFeature).value_or(std::string()))
        + VerdictText(verdict);
}

// Counted(1, "entry", "entries") gives "1 entry"; a count of 3 gives "3 entries".
std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

} // namespace

Result<std::string> VerifyFileReport(
    IRegister& reg, const std::string& path, std::chrono::sys_days today, std::size_t shownEntries)
{
    // A read error and an absent file both fail, each naming `path`.
    Result<std::optional<std::string>> read = ReadFileIfPresent(path);
    if (!read) {
        Failure failure = read.failure();
        failure.file = path;
        return failure;
    }
    if (!*read) {
        Failure failure = Fail("No such file or directory");
        failure.file = path;
        return failure;
    }

    // Indexed by the verdict's value; the summary reads slot 0 as issued, 1 as changed and 2 as
    // never issued.
    std::size_t counts[3] = {};
    std::size_t entries = 0;
    std::string lines;
    std::optional<Failure> failed;
    std::vector<Finding> findings;
    ReadLicenseFileEntries(**read, today, findings, [&](const LicenseFileEntry& entry) {
        // After the first register failure every later entry is skipped, since the callback cannot
        // stop the reading.
        if (failed)
            return;
        Result<EntryVerdict> verdict = VerifyEntry(reg, entry.fields);
        if (!verdict) {
            failed = verdict.failure();
            return;
        }
        ++counts[std::size_t(verdict->verdict)];
        // Every entry is counted, but only the first `shownEntries` get a line; 25 entries with 20
        // shown give 20 lines and "and 5 more".
        if (entries++ < shownEntries)
            lines += '\n' + VerdictLine(entry, *verdict);
    });
    if (failed)
        return *failed;
    std::size_t unreadable = 0;
    // Only findings that are errors are counted, as lines that could not be read as entries.
    for (const Finding& finding : findings)
        unreadable += IsError(finding) ? 1 : 0;

    std::string text = Printable(path) + ": " + Counted(entries, "entry", "entries") + ": "
        + std::to_string(counts[0]) + " issued, " + std::to_string(counts[1]) + " changed, "
        + std::to_string(counts[2]) + " never issued";
    if (unreadable > 0)
        text += "; " + Counted(unreadable, "error", "errors") + " where a line is no entry";
    // Each verdict line starts with its own newline, so a blank line separates the summary from
    // the first of them.
    text += '\n' + lines;
    if (entries > shownEntries)
        text += "\nand " + std::to_string(entries - shownEntries)
            + " more (pellam-cli verify lists them all)";
    return text;
}
