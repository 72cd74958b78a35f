// What the fuzz targets of `make`'s inputs share: reading entries with one of
// the input readers and composing them into one licence window as the
// command does. The input buffer is exactly the input's size, so a read past
// its end is caught. Every text a reader gives is UTF-8 without a NUL, every
// failure names its line, and whatever the fields hold, the window text is
// lines ended by CR LF with no other line break and no NUL.
#pragma once

#include "FuzzCheck.h"

#include "cli/EntryReader.h"
#include "entry/EntryFields.h"
#include "entry/EntryInput.h"
#include "license/LicenseBuilder.h"
#include "support/SilentPrompt.h"
#include "text/Utf8.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// Every CR is followed by LF, every LF follows a CR, the text ends with a
// line end and holds no NUL.
inline bool WellFormedLines(std::string_view text)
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

// Whether every text `entry` gives is UTF-8 and holds no NUL.
inline bool TextsAreUtf8WithoutNul(const EntryInput& entry)
{
    for (const EntryFieldRow& row : kEntryFieldTable) {
        if (!row.text || !(entry.*row.text))
            continue;
        const std::string_view text = *(entry.*row.text);
        if (!IsUtf8(text) || text.find('\0') != std::string_view::npos)
            return false;
    }
    return true;
}

inline void ComposeEveryEntry(IEntryReader& reader)
{
    CSilentPrompt prompt;
    CLicenseBuilder builder(prompt);
    FormDefaults defaults;
    defaults.version = "1.000";
    defaults.vendorName = "unknown";
    const std::chrono::sys_days today = std::chrono::year_month_day(
        std::chrono::year(2027), std::chrono::month(6), std::chrono::day(15));
    ResolvedTexts texts;
    EntryInput entry;
    std::string message;
    for (;;) {
        const Result<bool> next = reader.Next(entry);
        if (!next) {
            FUZZ_CHECK(!next.reason().empty());
            FUZZ_CHECK(next.failure().line > 0);
            break;
        }
        if (!*next)
            break;
        FUZZ_CHECK(TextsAreUtf8WithoutNul(entry));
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
}
