// The rules a field's text must meet for a licence server to read it as
// meant. `make` (through the checker's CheckEntryFields), the window, the
// stored values (CheckStoredText) and the file checker all apply them, so
// that each refuses exactly what the others call an error.
#pragma once

#include "license/Finding.h"
#include "text/Printable.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A blank or a tab: a licence server splits its lines on either.
inline constexpr bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t';
}

// The vendor name an entry gets when no vendor name is stored.
inline constexpr std::string_view kDefaultVendorName = "unknown";

// The largest number of licences a licence server holds: a signed 32-bit
// integer.
inline constexpr std::uint32_t kLargestCount = 2147483647;

// What a date text means beyond the date test.
struct DateReading {
    bool passesTest = false; // IsValidDate
    bool yearZero = false; // the year is all zeros
    bool knownMonth = false; // the three letters name a month
    bool isDate = false; // a known month and a day that the month has
    std::size_t yearDigits = 0;
    std::chrono::year_month_day date {};
};

DateReading ReadDate(std::string_view text);

// What a count's text holds.
enum class CountReading {
    kAboveZero, // a whole number from 1 to kLargestCount
    kZero, // digits, all of them zeros
    kTooLarge, // digits for a number above kLargestCount
    kNotANumber, // empty, or anything but decimal digits
};

CountReading ReadCount(std::string_view text);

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

// The texts of findings, each what follows the subject that names the field
// and its text (the feature name "two words", or --feature "two words") and
// a blank.
std::string BlankFinding(EntryField field, std::string_view text);
std::string EmptyFinding(EntryField field, std::string_view nextWord);
// A count that is not a whole number above 0, or more than a licence server
// holds; none for a count above 0.
std::optional<std::string> CountFinding(std::string_view count);

// The first byte of `text` that no field may hold, or npos: a control
// character (below 0x20 but the tab, which is a blank, and DEL) or a byte
// that is not part of well-formed UTF-8.
std::size_t FindForbiddenByte(std::string_view text);

// Whether `text` is one word of printable ASCII: not empty, and every byte
// from 0x21 to 0x7E. Such a text meets every rule of CheckWordText, and
// CountWordsUpToTwo gives 1 for it.
bool IsPlainWord(std::string_view text);

// The finding about the byte at `at` (as FindForbiddenByte gives it), naming
// it in its escaped form.
std::string ForbiddenByteFinding(std::string_view text, std::size_t at);

// Appends the findings about the text of a field that stands as one word of a
// line (every text field but the vendor string, which stands in quotes): a
// byte no field may hold, a blank inside it or at either edge (two blanks in
// a row shift the words a licence server reads), or blanks alone. The empty
// text has no finding here: whether it may be empty depends on the entry.
// Line and column are 0.
void CheckWordText(EntryField field, std::string_view text, std::vector<Finding>& findings);

// The same for the vendor string, which stands in double quotes: a byte no
// field may hold, or a double quote, which would end it.
void CheckVendorStringText(std::string_view text, std::vector<Finding>& findings);

// Appends the findings about a date field (the date test, year 0, no such
// date, a short year) with line and column 0, each text being what follows
// the subject and a blank: the caller puts the subject in front, so that a
// date without findings costs no subject text. The expiration "1-jan-0" is
// the permanent marker. Returns the date when it can be compared with others,
// a real date with a four-digit year, and otherwise year_month_day{}, which
// is not ok(): a plain value, which the processor passes on in a register.
std::chrono::year_month_day CheckDate(
    EntryField field, std::string_view text, std::vector<Finding>& findings);

// The warning for an entry whose vendor name is "unknown": what every entry
// gets when no vendor name was ever stored, and never what was meant. The
// first is a whole finding for an entry about to be made, the second follows
// the subject of the vendor name on a line of a licence file.
std::string_view UnknownVendorFinding();
std::string_view UnknownVendorInFileFinding();
