// Resolving an entry of the command line into the builder's field block, with
// the dates it gives as a number of days or in ISO form.
#include "entry/EntryInput.h"

#include "entry/SharingRule.h"
#include "license/LineSyntax.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"

#include <algorithm>
#include <array>
#include <charconv>

std::optional<LicenseType> ParseLicenseType(std::string_view word)
{
    if (const std::optional<LicenseType> type = FindLicenseTypeWord(word))
        return type;
    // The type's number, as the radio buttons number them.
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '3')
        return LicenseType(word[0] - '0');
    return std::nullopt;
}

std::optional<int> ParseSharingWord(std::string_view word)
{
    // A caption's blanks may be written as hyphens, as in the flag's words.
    const auto same = [](char typed, char caption) {
        return ToAsciiLower(typed == '-' ? ' ' : typed) == ToAsciiLower(caption);
    };
    for (const SharingRow& row : kSharingTable) {
        if (std::equal(word.begin(), word.end(), row.caption.begin(), row.caption.end(), same))
            return row.choice;
    }
    return std::nullopt;
}

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = { "January", "February", "March", "April",
    "May", "June", "July", "August", "September", "October", "November", "December" };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number the digits of `text` from `at` to `at + length` write.
unsigned DigitsAt(std::string_view text, std::size_t at, std::size_t length)
{
    unsigned value = 0;
    for (std::size_t i = at; i < at + length; ++i)
        value = value * 10 + unsigned(text[i] - '0');
    return value;
}

// How the refusal of an ISO date names `field`: by `subject` when the caller
// gives one, as "the expiration date" or "the start date" otherwise.
std::string DateSubjectText(EntryField field, const DateSubject& subject)
{
    if (subject)
        return subject(field);
    return field == EntryField::kExpiration ? "the expiration date" : "the start date";
}

// An expiration or start date (`field`) as the entry gives it, in the
// licence's own form: an ISO date converted into `converted`, any other text
// as it stands.
Result<std::string_view> LicenseDateOf(
    std::string_view text, EntryField field, const DateSubject& subject, std::string& converted)
{
    // An ISO date has its first hyphen after the four digits of its year; a
    // date in the licence's own form is passed by this test alone.
    if (text.size() < 5 || text[4] != '-')
        return text;
    Result<std::optional<std::string>> iso = LicenseDateFromIso(text);
    if (!iso)
        return Fail(DateSubjectText(field, subject) + ' ' + iso.reason());
    if (!*iso)
        return text;
    converted = std::move(**iso);
    return std::string_view(converted);
}

// The expiration `entry` gives: a number of days from `today`, a date (an ISO
// one converted), explicitly none, or none at all, which is permanent when
// `absentIsPermanent` and the empty date otherwise.
Result<std::optional<std::string_view>> ResolveExpiration(const EntryInput& entry,
    bool absentIsPermanent, std::chrono::sys_days today, std::string& converted,
    const DateSubject& subject)
{
    if (entry.days) {
        if (entry.expiration)
            return Fail("a number of days and an expiration date exclude each other");
        if (entry.permanent)
            return Fail("a number of days and a permanent licence exclude each other");
        Result<std::string> date = DateAfterDays(today, *entry.days);
        if (!date)
            return date.failure();
        converted = std::move(*date);
        return std::optional<std::string_view>(converted);
    }
    if (entry.expiration) {
        Result<std::string_view> date
            = LicenseDateOf(*entry.expiration, EntryField::kExpiration, subject, converted);
        if (!date)
            return date.failure();
        return std::optional<std::string_view>(*date);
    }
    if (!entry.permanent && !absentIsPermanent)
        return std::optional<std::string_view>(std::string_view());
    return std::optional<std::string_view>();
}

} // namespace

std::string LicenseDateText(std::chrono::year_month_day date)
{
    return std::to_string(unsigned(date.day())) + '-'
        + std::string(kMonthWords[unsigned(date.month()) - 1]) + '-'
        + std::to_string(int(date.year()));
}

Result<std::optional<std::string>> LicenseDateFromIso(std::string_view text)
{
    using namespace std::chrono;
    if (text.size() < 5 || !std::all_of(text.begin(), text.begin() + 4, IsDigit) || text[4] != '-')
        return std::optional<std::string>();

    const bool shaped = text.size() == 10 && text[7] == '-'
        && std::all_of(text.begin() + 5, text.begin() + 7, IsDigit)
        && std::all_of(text.begin() + 8, text.end(), IsDigit);
    if (!shaped)
        return Fail(Quote(text) + " is not a date of the form yyyy-mm-dd, such as 2028-12-31");
    const unsigned yearNumber = DigitsAt(text, 0, 4);
    const unsigned monthNumber = DigitsAt(text, 5, 2);
    const unsigned dayNumber = DigitsAt(text, 8, 2);
    if (yearNumber == 0)
        return Fail(Quote(text) + " is no date: there is no year 0");
    if (monthNumber < 1 || monthNumber > 12)
        return Fail(Quote(text) + " is no date: there is no month " + std::to_string(monthNumber));
    const unsigned daysInMonth = unsigned(
        year_month_day_last { year(int(yearNumber)), month_day_last { month(monthNumber) } }.day());
    if (dayNumber < 1 || dayNumber > daysInMonth) {
        return Fail(Quote(text) + " is no date: " + std::string(kMonthNames[monthNumber - 1]) + ' '
            + std::to_string(yearNumber) + " has " + std::to_string(daysInMonth) + " days");
    }
    return std::optional<std::string>(
        LicenseDateText(year_month_day(year(int(yearNumber)), month(monthNumber), day(dayNumber))));
}

Result<std::string> DateAfterDays(std::chrono::sys_days today, std::string_view days)
{
    using namespace std::chrono;

    // Only plain digits: a sign, blanks or a fraction would be a guess.
    long count = -1;
    const auto [end, error] = std::from_chars(days.data(), days.data() + days.size(), count);
    if (days.empty() || error != std::errc() || end != days.data() + days.size() || count < 0
        || days.front() == '-')
        return Fail(Quote(days) + " is not a number of days");

    // A date's year has at most four digits.
    constexpr sys_days kLastDay = year_month_day(year(9999), December, day(31));
    if (count > (kLastDay - today).count())
        return Fail(Printable(days) + " days from today passes the year 9999");

    return LicenseDateText(year_month_day(today + std::chrono::days(count)));
}

Result<void> ResolveEntry(const EntryInput& entry, const FormDefaults& defaults,
    bool absentExpirationIsPermanent, std::chrono::sys_days today, ResolvedTexts& texts,
    LicenseFields& fields, const DateSubject& subject)
{
    fields = LicenseFields();
    fields.feature = entry.feature.value_or("");
    Result<std::optional<std::string_view>> expiration
        = ResolveExpiration(entry, absentExpirationIsPermanent, today, texts.expiration, subject);
    if (!expiration)
        return expiration.failure();
    fields.expiration = *expiration;
    fields.count = entry.count.value_or("");
    fields.serverName = entry.serverName.value_or("");
    fields.serverHostId = entry.serverHostId.value_or("");
    fields.type = entry.type.value_or(kDemo);
    fields.hostId = entry.hostId.value_or("");
    fields.version = entry.version.value_or(defaults.version);
    fields.startDate = defaults.startDate;
    if (entry.startDate) {
        Result<std::string_view> date
            = LicenseDateOf(*entry.startDate, EntryField::kStartDate, subject, texts.startDate);
        if (!date)
            return date.failure();
        fields.startDate = *date;
    }
    MakeSharingText(entry.sharingChoice.value_or(defaults.sharingChoice), &texts.sharing);
    fields.sharing = texts.sharing;
    fields.port = entry.port.value_or(defaults.port);
    fields.spxAddress = entry.spxAddress.value_or(defaults.spxAddress);
    fields.vendorName = entry.vendorName.value_or(defaults.vendorName);
    fields.daemonPath = entry.daemonPath.value_or(defaults.daemonPath);
    fields.vendorInfo = entry.vendorInfo.value_or(defaults.vendorInfo);
    return {};
}
