// The field rules shared by `make`, the window, the stored values and the
// file checker.
#include "license/FieldRules.h"

#include "license/LineSyntax.h"
#include "text/AsciiCase.h"
#include "text/ByteBlocks.h"
#include "text/Digits.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// A month's three letters as one number, each made lower case by its 0x20
// bit, which is right for ASCII letters only.
constexpr std::uint32_t MonthKey(const char* letters)
{
    return std::uint32_t(static_cast<unsigned char>(letters[0] | 0x20)) << 16
        | std::uint32_t(static_cast<unsigned char>(letters[1] | 0x20)) << 8
        | std::uint32_t(static_cast<unsigned char>(letters[2] | 0x20));
}

// The place of a key in kMonthSlots: its top four bits once multiplied by a
// number chosen for giving each of the twelve words a place of its own.
constexpr std::size_t MonthSlot(std::uint32_t key)
{
    return std::size_t((key * 0x8D0038EDu) >> 28);
}

struct MonthSlotEntry {
    std::uint32_t key = 0; // no key of three letters is 0
    unsigned month = 0;
};

// The words of kMonthWords by their place, so that a month is found with
// one look-up and one comparison. Two words in one place stop the build.
constexpr std::array<MonthSlotEntry, 16> kMonthSlots = [] {
    std::array<MonthSlotEntry, 16> slots {};
    for (std::size_t month = 1; month <= kMonthWords.size(); ++month) {
        const std::uint32_t key = MonthKey(kMonthWords[month - 1].data());
        MonthSlotEntry& slot = slots[MonthSlot(key)];
        if (slot.month != 0)
            throw "two month words share a place";
        slot = { key, unsigned(month) };
    }
    return slots;
}();

// The month that the three ASCII letters at `letters` name in any case, or
// 0.
unsigned MonthOfLetters(const char* letters)
{
    const std::uint32_t key = MonthKey(letters);
    const MonthSlotEntry& slot = kMonthSlots[MonthSlot(key)];
    return slot.key == key ? slot.month : 0;
}

// Whether each of the eight bytes of `block` is printable ASCII (0x20 to
// 0x7E), so that no field rule on bytes applies to it. A tab is below 0x20
// too: a block with a tab takes the slow way.
bool PlainBytes(std::uint64_t block)
{
    return ((block & kHighBits) | AnyByteBelow(block, 0x20) | AnyByteIs(block, 0x7F)) == 0;
}

// Whether each of the eight bytes of `block` is printable ASCII other than
// the blank (0x21 to 0x7E): a byte of a word of a line that no rule finds
// fault with.
bool WordBytes(std::uint64_t block)
{
    return ((block & kHighBits) | AnyByteBelow(block, 0x21) | AnyByteIs(block, 0x7F)) == 0;
}

bool IsForbiddenControl(unsigned char c)
{
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// The steps of ReadDate, each on the part of the text it names.

// Reads the day that begins a date text of two bytes or more into `day`:
// one digit before a hyphen or two digits, from 1 to 31. Returns how many
// digits it has, 0 when there is no such day.
std::size_t ReadDay(std::string_view text, unsigned& day)
{
    const auto digit = [&](std::size_t i) { return unsigned(text[i] - '0'); };
    if (digit(0) > 9)
        return 0;
    std::size_t length = 1;
    day = digit(0);
    if (text[1] != '-') {
        if (digit(1) > 9)
            return 0;
        day = day * 10 + digit(1);
        length = 2;
    }
    return day >= 1 && day <= 31 ? length : 0;
}

// Reads a year of one to four digits, the `count` bytes at `digits`, into
// `year`; false when a byte is no digit.
bool ReadYear(const char* digits, std::size_t count, int& year)
{
    const auto digit = [&](std::size_t i) { return unsigned(digits[i] - '0'); };
    year = 0;
    if (count == 4) {
        // The usual four digits at once: each byte less '0' is at most 9
        // (the lowest byte that is not a digit sets its top bit in one sum
        // or the other), and the pairs are then joined.
        std::uint32_t block;
        std::memcpy(&block, digits, 4);
        block -= 0x30303030u;
        if (((block | (block + 0x76767676u)) & 0x80808080u) != 0)
            return false;
        if constexpr (std::endian::native == std::endian::little) {
            block = (block * 10 + (block >> 8)) & 0x00FF00FFu;
            year = int((block * 100 + (block >> 16)) & 0xFFFFu);
            return true;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (digit(i) > 9)
            return false;
        year = year * 10 + int(digit(i));
    }
    return true;
}

// Whether `month` (1 to 12) of `year` has the day `day` (1 to 31).
bool MonthHasDay(int year, unsigned month, unsigned day)
{
    // Every month has the first 28 days.
    if (day <= 28)
        return true;
    static constexpr unsigned char kDaysInMonth[]
        = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= kDaysInMonth[month - 1] + unsigned(month == 2 && leap);
}

} // namespace

std::string_view FieldDescription(EntryField field)
{
    static constexpr std::array<std::string_view, kEntryFieldCount> kNames = { "the feature name",
        "the expiration date", "the number of licences", "the server name", "the server host id",
        "the licence type", "the host id", "the version", "the start date", "the sharing text",
        "the port", "the SPX address", "the vendor name", "the daemon path", "the vendor string" };
    return kNames[std::size_t(field)];
}

DateReading ReadDate(std::string_view text)
{
    // The date test (IsValidDate is this test) and the reading in one pass
    // over the text, since a file's checker reads one or two dates on every
    // entry line: d[d]-LLL-y[y[y[y]]], the day from 1 to 31, the letters
    // ASCII ones.
    DateReading reading;
    // "1-jan-0" is the shortest date.
    const std::size_t size = text.size();
    if (size < 7)
        return reading;
    unsigned day = 0;
    const std::size_t dayLength = ReadDay(text, day);
    if (dayLength == 0)
        return reading;
    const std::size_t yearStart = dayLength + 5;
    if (size <= yearStart || size > yearStart + 4 || text[dayLength] != '-'
        || text[dayLength + 4] != '-')
        return reading;
    const auto letter = [&](std::size_t i) {
        const char c = char(text[i] | 0x20);
        return c >= 'a' && c <= 'z';
    };
    if (!letter(dayLength + 1) || !letter(dayLength + 2) || !letter(dayLength + 3))
        return reading;
    int year = 0;
    if (!ReadYear(text.data() + yearStart, size - yearStart, year))
        return reading;
    reading.passesTest = true;
    reading.yearDigits = size - yearStart;
    reading.yearZero = year == 0;
    const unsigned month = MonthOfLetters(text.data() + dayLength + 1);
    reading.knownMonth = month != 0;
    if (reading.knownMonth) {
        reading.date = std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
        reading.isDate = MonthHasDay(year, month, day);
    }
    return reading;
}

CountReading ReadCount(std::string_view text)
{
    if (!AllDigits(text))
        return CountReading::kNotANumber;
    const std::size_t start = text.find_first_not_of('0');
    if (start == std::string_view::npos)
        return CountReading::kZero;
    const std::string_view digits = text.substr(start);
    if (digits.size() > 10)
        return CountReading::kTooLarge;
    std::uint64_t value = 0;
    for (char c : digits)
        value = value * 10 + std::uint64_t(c - '0');
    return value <= kLargestCount ? CountReading::kAboveZero : CountReading::kTooLarge;
}

bool IsPortNumber(std::string_view text)
{
    if (!AllDigits(text))
        return false;
    const std::size_t start = text.find_first_not_of('0');
    if (start == std::string_view::npos || text.size() - start > 5)
        return false;
    unsigned value = 0;
    for (char c : text.substr(start))
        value = value * 10 + unsigned(c - '0');
    return value <= 65535;
}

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

std::optional<std::string> CountFinding(std::string_view count)
{
    switch (ReadCount(count)) {
    case CountReading::kAboveZero:
        return std::nullopt;
    case CountReading::kTooLarge:
        return "is more than a licence server can count: the largest number of licences is "
            + std::to_string(kLargestCount);
    default:
        return "is not a whole number above 0";
    }
}

std::size_t FindForbiddenByte(std::string_view text)
{
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t block;
            std::memcpy(&block, text.data() + i, 8);
            if (PlainBytes(block)) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (IsForbiddenControl(c))
                return i;
            ++i;
            continue;
        }
        const std::size_t length = Utf8CharLength(text, i);
        if (length == 0)
            return i;
        i += length;
    }
    return std::string_view::npos;
}

bool IsPlainWord(std::string_view text)
{
    return !text.empty()
        && EveryBlockPasses(text, [](std::uint64_t block) { return WordBytes(block); });
}

std::string ForbiddenByteFinding(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80)
        return "holds the control character " + Printable(text.substr(at, 1))
            + ", which a licence server may read as the end of the line or of a field";
    return "holds a byte that is not UTF-8 (" + Printable(text.substr(at, 1)) + ")";
}

void CheckWordText(EntryField field, std::string_view text, std::vector<Finding>& findings)
{
    // Most texts are one word of printable ASCII, which no rule below finds
    // fault with.
    if (IsPlainWord(text))
        return;
    const auto add = [&](std::string finding) {
        findings.push_back({ Severity::kError, 0, 0, field, std::move(finding) });
    };
    if (const std::size_t bad = FindForbiddenByte(text); bad != std::string_view::npos)
        add(ForbiddenByteFinding(text, bad));
    if (text.empty())
        return;
    const std::size_t words = CountWordsUpToTwo(text);
    if (words >= 2)
        add(BlankFinding(field, text));
    else if (words == 0)
        add("holds only blanks; a licence server would not read it as a field");
    else if (IsBlankChar(text.front()))
        add("begins with a blank; the line would have two blanks in a row there, which a "
            "licence server may read as an empty field");
    else if (IsBlankChar(text.back()))
        add("ends with a blank; the line would have two blanks in a row there, which a "
            "licence server may read as an empty field");
}

void CheckVendorStringText(std::string_view text, std::vector<Finding>& findings)
{
    if (const std::size_t bad = FindForbiddenByte(text); bad != std::string_view::npos) {
        findings.push_back(
            { Severity::kError, 0, 0, EntryField::kVendorInfo, ForbiddenByteFinding(text, bad) });
    }
    if (text.find('"') != std::string_view::npos) {
        findings.push_back({ Severity::kError, 0, 0, EntryField::kVendorInfo,
            "holds a double quote; a licence server would end the vendor string there" });
    }
}

std::chrono::year_month_day CheckDate(
    EntryField field, std::string_view text, std::vector<Finding>& findings)
{
    auto add = [&](Severity severity, std::string finding) {
        findings.push_back({ severity, 0, 0, field, std::move(finding) });
    };
    // The permanent marker passes the date test as it stands.
    if (field == EntryField::kExpiration && text == kPermanentDate)
        return {};
    const DateReading date = ReadDate(text);
    if (!date.passesTest) {
        add(Severity::kError, "is not a date of the form dd-mmm-yyyy, such as 31-dec-2027");
        return {};
    }
    if (date.yearZero) {
        // A licence server reads any expiration in year 0 as "never".
        add(Severity::kError,
            field == EntryField::kExpiration
                ? "has an all-zero year: year 0 is read as a permanent licence; write a real "
                  "year or use --permanent"
                : "has an all-zero year: write a real year");
        return {};
    }
    if (!date.knownMonth) {
        add(Severity::kError,
            "is no date: " + Quote(text.substr(text.find('-') + 1, 3)) + " is not a month");
        return {};
    }
    if (!date.isDate) {
        const auto last = std::chrono::year_month_day_last(
            date.date.year(), std::chrono::month_day_last(date.date.month()));
        add(Severity::kError,
            "is no date: that month has " + std::to_string(unsigned(last.day())) + " days");
        return {};
    }
    if (date.yearDigits < 4) {
        static constexpr const char* kDigits[] = { "", "one", "two", "three" };
        add(Severity::kWarning,
            std::string("has a ") + kDigits[date.yearDigits]
                + "-digit year; a licence server may read it in another century than meant");
        return {};
    }
    // Put together again from its parts, each read as ReadDate wrote it, so
    // that the processor need not wait for the parts to reach memory before
    // it reads them as one.
    return std::chrono::year_month_day(date.date.year(), date.date.month(), date.date.day());
}

std::string_view UnknownVendorFinding()
{
    return "no vendor name stored: set it with `pellam-cli settings set \"Vendor Name\" NAME`";
}

std::string_view UnknownVendorInFileFinding()
{
    return "is what is written when no vendor name was stored, never a vendor's real name; set "
           "it with `pellam-cli settings set \"Vendor Name\" NAME` and make the licence again";
}
