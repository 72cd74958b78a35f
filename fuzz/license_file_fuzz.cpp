// The licence file reader and checker. A text that checks clean (no finding
// at all) and holds only SERVER, DAEMON and FEATURE lines is what `make`
// writes: its entries, made again through the builder, give the same bytes.
#include "FuzzCheck.h"
#include "check/LicenseChecker.h"
#include "check/LicenseReader.h"

#include "license/LicenseBuilder.h"
#include "support/SilentPrompt.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool OnlyEntryLines(std::string_view text)
{
    CLicenseReader reader(text);
    LicenseLine line;
    std::vector<Finding> findings;
    while (reader.Next(line, findings)) {
        if (line.kind == LineKind::kBlank || line.kind == LineKind::kComment)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A fixed day, so that a run is repeatable: dates before it are past.
    const std::chrono::sys_days today = std::chrono::year_month_day(
        std::chrono::year(2027), std::chrono::month(6), std::chrono::day(15));
    std::vector<Finding> findings;
    std::vector<LicenseFields> entries;
    CheckLicenseText(text, today, findings,
        [&entries](const LicenseEntry& entry) { entries.push_back(FieldsOfEntry(entry)); });
    for (const Finding& finding : findings) {
        FUZZ_CHECK(!finding.text.empty());
        FUZZ_CHECK(finding.line >= 1);
    }
    if (!findings.empty() || text.empty() || !OnlyEntryLines(text))
        return 0;

    CSilentPrompt prompt;
    CLicenseBuilder builder(prompt);
    std::string message;
    for (const LicenseFields& fields : entries)
        FUZZ_CHECK(builder.AddEntry(fields, message) == 1);
    FUZZ_CHECK(builder.GetText() == text);
    return 0;
}
