// The field rules shared by the file checker and `make`.
#include "check/FieldRules.h"

#include "form/DateText.h"
#include "form/EntryFields.h"
#include "text/AsciiCase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// An empty text is not all digits, so empty counts and ports are refused too.
bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The month named by three letters in any case, or 0. The letters are
// compared as one number, lowered, against the names.
unsigned MonthOfName(std::string_view name)
{
    if (name.size() != 3)
        return 0;
    // Puts three bytes into one 24-bit number, with the first letter in the highest byte. Going
    // through unsigned char keeps bytes above 127 from spreading sign bits, so no such byte can
    // match a name.
    constexpr auto pack = [](char a, char b, char c) {
        return std::uint32_t((unsigned char)a) << 16 | std::uint32_t((unsigned char)b) << 8
            | std::uint32_t((unsigned char)c);
    };
    static constexpr std::array<std::uint32_t, 12> kNames
        = { pack('j', 'a', 'n'), pack('f', 'e', 'b'), pack('m', 'a', 'r'), pack('a', 'p', 'r'),
              pack('m', 'a', 'y'), pack('j', 'u', 'n'), pack('j', 'u', 'l'), pack('a', 'u', 'g'),
              pack('s', 'e', 'p'), pack('o', 'c', 't'), pack('n', 'o', 'v'), pack('d', 'e', 'c') };
    const std::uint32_t key
        = pack(ToAsciiLower(name[0]), ToAsciiLower(name[1]), ToAsciiLower(name[2]));
    // The month number is its position plus one, so "JAN" gives 1 and "dec" gives 12; 0 stays free
    // to mean no month.
    for (unsigned i = 0; i < kNames.size(); ++i) {
        if (key == kNames[i])
            return i + 1;
    }
    return 0;
}

} // namespace


std::string_view FieldKey(EntryField field)
{
    return EntryFieldRowOf(field).key;
}

std::string_view FieldDescription(EntryField field)
{
    // Indexed by the field's enum value, so the order here must follow EntryField's order.
    static constexpr std::array<std::string_view, kEntryFieldCount> kNames = { "the feature name",
        "the expiration date", "the number of licences", "the server name", "the server host id",
        "the licence type", "the host id", "the version", "the start date", "the sharing text",
        "the port", "the SPX address", "the vendor name", "the daemon path", "the vendor string" };
    return kNames[std::size_t(field)];
}


// Takes the text apart only after the date test has passed. The month is then three letters, so
// the second hyphen is at first + 4. For example, "31-feb-2027" gives day 31, month 2 and year
// 2027; its month is known, but the date is not real.
DateReading ReadDate(std::string_view text)
{
    DateReading reading;
    if (!IsValidDate(text))
        return reading;
    reading.passesTest = true;
    const std::size_t first = text.find('-');
    const std::size_t second = first + 4;
    unsigned day = 0;
    for (char c : text.substr(0, first))
        day = day * 10 + unsigned(c - '0');
    int year = 0;
    const std::string_view yearText = text.substr(second + 1);
    for (char c : yearText)
        year = year * 10 + (c - '0');
    // Counts the digits as written, leading zeros included, so "0027" has four.
    reading.yearDigits = yearText.size();
    reading.permanent = year == 0;
    const unsigned month = MonthOfName(text.substr(first + 1, 3));
    reading.knownMonth = month != 0;
    if (reading.knownMonth) {
        reading.date = std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
        reading.isDate = reading.date.ok();
    }
    return reading;
}

bool IsCountAboveZero(std::string_view text)
{
    // Needs at least one non-zero digit, so "000" is refused and "007" is accepted; there is no
    // upper bound.
    return AllDigits(text) && text.find_first_not_of('0') != std::string_view::npos;
}

bool IsPortNumber(std::string_view text)
{
    if (!AllDigits(text))
        return false;
    // Leading zeros are skipped before the five-digit limit, so "0000080" is port 80. More than
    // five significant digits are refused before any sum is made, so the value cannot overflow;
    // "0" and "65536" are refused.
    const std::size_t start = text.find_first_not_of('0');
    if (start == std::string_view::npos || text.size() - start > 5)
        return false;
    unsigned value = 0;
    for (char c : text.substr(start))
        value = value * 10 + unsigned(c - '0');
    return value <= 65535;
}

// The match is case-sensitive. Any other text, such as "u", gives -1.
int SharingChoiceOfValue(std::string_view value)
{
    if (value == "U")
        return 1;
    if (value == "H")
        return 2;
    if (value == "UH")
        return 3;
    if (value == "SITE")
        return 4;
    return -1;
}

// The field that a licence server reads next when this field's text breaks at a blank. Fields
// missing from the switch have no following field here.
std::optional<EntryField> NextFieldOnLine(EntryField field)
{
    switch (field) {
    case EntryField::kFeature:
        return EntryField::kVendorName;
    case EntryField::kVendorName:
        return EntryField::kVersion;
    case EntryField::kVersion:
        return EntryField::kExpiration;
    case EntryField::kExpiration:
        return EntryField::kCount;
    case EntryField::kCount:
        return EntryField::kStartDate;
    case EntryField::kServerName:
        return EntryField::kServerHostId;
    case EntryField::kServerHostId:
        return EntryField::kPort;
    case EntryField::kSpxAddress:
        return EntryField::kPort;
    default:
        return std::nullopt;
    }
}

// Skips blanks at the ends and treats a run of blanks as one gap, so "  a  b " gives "a" and "b".
std::vector<std::string_view> SplitAtBlanks(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlankChar(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlankChar(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Stops looking once a second word starts, so "a b c" gives 2.
std::size_t CountWordsUpToTwo(std::string_view text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlankChar);
    if (first == text.end())
        return 0;
    const auto gap = std::find_if(first, text.end(), IsBlankChar);
    return std::find_if_not(gap, text.end(), IsBlankChar) == text.end() ? 1 : 2;
}

std::string BlankFinding(EntryField field, std::string_view text)
{
    const std::vector<std::string_view> words = SplitAtBlanks(text);
    std::string finding = "holds a blank; a licence server would read ";
    const std::optional<EntryField> nextField = NextFieldOnLine(field);
    // With a next field and two words, the second word is blamed on that field. For example,
    // version "1.0 beta" gives "would read "beta" as the expiration date". Otherwise only the
    // first word is named, and it is empty when the text is all blanks.
    if (!nextField || words.size() < 2) {
        finding += "only ";
        finding += Quote(words.empty() ? std::string_view() : words[0]);
        finding += " as ";
        finding += FieldDescription(field);
    } else {
        finding += Quote(words[1]);
        finding += " as ";
        finding += FieldDescription(*nextField);
    }
    return finding;
}

std::string EmptyFinding(EntryField field, std::string_view nextWord)
{
    std::string finding = "is empty, so the line has two blanks in a row; a licence server would "
                          "read ";
    finding += Quote(nextWord);
    finding += " as ";
    finding += FieldDescription(field);
    return finding;
}

std::optional<std::chrono::year_month_day> CheckDate(
    EntryField field, std::string_view text, std::vector<Finding>& findings)
{
    auto add = [&](Severity severity, std::string text) {
        findings.push_back({ severity, 0, 0, field, std::move(text) });
    };
    const DateReading date = ReadDate(text);
    if (!date.passesTest) {
        add(Severity::kError, "is not a date of the form dd-mmm-yyyy, such as 31-dec-2027");
        return std::nullopt;
    }
    // A year of 0 in the expiration is accepted with no finding, but no date comes back to
    // compare. A start date with year 0 goes on to the checks below.
    if (date.permanent && field == EntryField::kExpiration)
        return std::nullopt;
    if (!date.knownMonth) {
        add(Severity::kWarning,
            "is no date: " + Quote(text.substr(text.find('-') + 1, 3)) + " is not a month");
        return std::nullopt;
    }
    if (!date.isDate) {
        // The real last day of that month in that year, so "30-feb-2027" reports 28 days and a
        // leap year reports 29.
        const auto last = std::chrono::year_month_day_last(
            date.date.year(), std::chrono::month_day_last(date.date.month()));
        add(Severity::kWarning,
            "is no date: that month has " + std::to_string(unsigned(last.day())) + " days");
        return std::nullopt;
    }
    if (date.yearDigits < 4) {
        // Indexed by the year's digit count, which the date test keeps between 1 and 3 here. For
        // example, "31-dec-27" gives "has a two-digit year".
        static constexpr const char* kDigits[] = { "", "one", "two", "three" };
        add(Severity::kWarning,
            std::string("has a ") + kDigits[date.yearDigits]
                + "-digit year; a licence server may read it in another century than meant");
        return std::nullopt;
    }
    return date.date;
}
