// The JSON Lines input of `make`, read and composed into one licence window
// as the command does. The input buffer is exactly the input's size, so a
// read past its end is caught. Whatever the fields hold, the window text is
// lines ended by CR LF with no other line break and no NUL.
#include "FuzzCheck.h"

#include "cli/JsonLinesReader.h"
#include "form/EntryInput.h"
#include "license/LicenseBuilder.h"
#include "support/SilentPrompt.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Every CR is followed by LF, every LF follows a CR, and the text ends with
// a line end.
bool WellFormedLines(std::string_view text)
{
    if (text.empty())
        return true;
    if (!text.ends_with("\r\n") || text.find('\0') != std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CSilentPrompt prompt;
    CLicenseBuilder builder(prompt);
    const FormDefaults defaults;
    CJsonLinesReader reader(input);
    const std::chrono::sys_days today
        = std::chrono::sys_days(std::chrono::year(2026) / std::chrono::December / 28);
    EntryInput entry;
    ResolvedTexts texts;
    std::string message;
    std::size_t lastLine = 0;
    for (;;) {
        const Result<bool> result = reader.Next(entry);
        if (result && !*result)
            break;
        FUZZ_CHECK(reader.LineNumber() > lastLine);
        lastLine = reader.LineNumber();
        if (!result) {
            FUZZ_CHECK(!result.reason().empty());
            break;
        }
        LicenseFields fields;
        if (!ResolveEntry(entry, defaults, true, today, texts, fields))
            continue;
        const std::size_t before = builder.GetText().size();
        if (builder.AddEntry(fields, message)) {
            FUZZ_CHECK(builder.GetText().size() > before);
        } else {
            FUZZ_CHECK(!message.empty());
            FUZZ_CHECK(builder.GetText().size() == before);
        }
    }
    FUZZ_CHECK(WellFormedLines(builder.GetText()));
    return 0;
}
