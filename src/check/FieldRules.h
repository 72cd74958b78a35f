// The rules a field's text must meet for a licence server to read it as
// meant. The file checker and `make` both apply them, so that `make` refuses
// exactly what `check` would call an error in the line it writes.
#pragma once

#include "check/Finding.h"
#include "text/Printable.h"
#include "text/Utf8.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A blank or a tab: a licence server splits its lines on either.
inline constexpr bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t';
}

// What a date text means beyond the date test.
struct DateReading {
    bool passesTest = false; // IsValidDate
    bool permanent = false; // the year is 0: a licence that never expires
    bool knownMonth = false; // the three letters name a month
    bool isDate = false; // a known month and a day that the month has
    std::size_t yearDigits = 0;
    std::chrono::year_month_day date {};
};

DateReading ReadDate(std::string_view text);

// A whole number above 0, in decimal digits only.
bool IsCountAboveZero(std::string_view text);

// A decimal number from 1 to 65535.
bool IsPortNumber(std::string_view text);

// The sharing choice (1 to 4) of the text after DUP_GROUP= (U, H, UH, SITE),
// or -1 for any other text.
int SharingChoiceOfValue(std::string_view value);

// The field whose value a licence server takes from the next word of the line
// when a blank splits `field`, or none where the line ends there.
std::optional<EntryField> NextFieldOnLine(EntryField field);

// The words of `text` as a licence server splits them: at blanks and tabs,
// runs of them counting as one.
std::vector<std::string_view> SplitAtBlanks(std::string_view text);

// How many words SplitAtBlanks would give, counting no further than 2: what
// tells a field of one word from an empty one and from one a blank splits.
std::size_t CountWordsUpToTwo(std::string_view text);

// `subject` names the field and its text (the feature name "two words", or
// --feature "two words"). Each text is a whole finding after the subject.
std::string BlankFinding(EntryField field, std::string_view text);
std::string EmptyFinding(EntryField field, std::string_view nextWord);

// Appends the findings about a date field (the date test, no such date, a
// short year) with line and column 0, each text being what follows the
// subject and a blank: the caller puts the subject in front, so that a date
// without findings costs no subject text. Returns the date when it can be
// compared with others: a real date with a four-digit year, not permanent.
std::optional<std::chrono::year_month_day> CheckDate(
    EntryField field, std::string_view text, std::vector<Finding>& findings);

