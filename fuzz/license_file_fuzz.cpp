// The licence file reader and checker. A text that checks clean (no finding
// at all) and holds only SERVER, DAEMON and FEATURE lines is what `make`
// writes, up to its spacing: its entries, made again through the builder,
// give the same words on the same lines, and that text, read and made once
// more, gives the same bytes. Only the spacing may change on the way, since
// a licence server reads any run of blanks or tabs as one blank and either
// line end as a line end, and read carries fields, not blanks.
#include "FuzzCheck.h"

#include "check/LicenseChecker.h"
#include "check/LicenseReader.h"
#include "license/LicenseBuilder.h"
#include "support/SilentPrompt.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool OnlyEntryLines(std::string_view text)
{
    CLicenseReader reader;
    LicenseLine line;
    std::vector<Finding> findings;
    bool only = true;
    ForEachLine(text, [&](std::string_view lineText, LineEnd ending) {
        reader.Read(lineText, ending, false, line, findings);
        only = only && line.kind != LineKind::kBlank && line.kind != LineKind::kComment;
    });
    return only;
}

// The words of each line, a line end of CR LF or LF and runs of blanks and
// tabs each read as one separator.
std::vector<std::vector<std::string_view>> WordsOfLines(std::string_view text)
{
    std::vector<std::vector<std::string_view>> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::vector<std::string_view>& words = lines.emplace_back();
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t start = line.find_first_not_of(" \t", at);
            if (start == std::string_view::npos)
                break;
            const std::size_t stop = std::min(line.find_first_of(" \t", start), line.size());
            words.push_back(line.substr(start, stop - start));
            at = stop;
        }
    }
    return lines;
}

// The text that the builder makes of the entries of `text`, which must check
// clean.
std::string MadeAgain(std::string_view text, std::chrono::sys_days today)
{
    std::vector<Finding> findings;
    std::vector<LicenseFields> entries;
    CheckLicenseText(text, today, findings,
        [&entries](const LicenseEntry& entry) { entries.push_back(FieldsOfEntry(entry)); });
    FUZZ_CHECK(findings.empty());
    CSilentPrompt prompt;
    CLicenseBuilder builder(prompt);
    std::string message;
    for (const LicenseFields& fields : entries)
        FUZZ_CHECK(builder.AddEntry(fields, message) == 1);
    return builder.GetText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A fixed day, so that a run is repeatable: dates before it are past.
    const std::chrono::sys_days today = std::chrono::year_month_day(
        std::chrono::year(2027), std::chrono::month(6), std::chrono::day(15));
    std::vector<Finding> findings;
    CheckLicenseText(text, today, findings);
    for (const Finding& finding : findings) {
        FUZZ_CHECK(!finding.text.empty());
        FUZZ_CHECK(finding.line >= 1);
    }
    if (!findings.empty() || text.empty() || !OnlyEntryLines(text))
        return 0;

    const std::string made = MadeAgain(text, today);
    FUZZ_CHECK(WordsOfLines(made) == WordsOfLines(text));
    FUZZ_CHECK(MadeAgain(made, today) == made);
    return 0;
}
