// Resolving an entry of the command line into the builder's field block.
#include "form/EntryInput.h"

#include "form/SharingRule.h"
#include "license/LineSyntax.h"
#include "text/AsciiCase.h"

#include <array>
#include <charconv>

std::optional<LicenseType> ParseLicenseType(std::string_view word)
{
    if (const std::optional<LicenseType> type = FindLicenseTypeWord(word))
        return type;
    // The type's number, as the radio buttons number them.
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '3')
        return LicenseType(word[0] - '0');
    // Only a single character counts as a type number, so "03", "4" or " 2" are refused.
    return std::nullopt;
}

std::optional<int> ParseSharingWord(std::string_view word)
{
    // Hyphens become blanks so "user-and-host" matches the caption "User and Host" ignoring case;
    // the whole caption must match, so doubled blanks find nothing.
    std::string caption(word);
    for (char& c : caption) {
        if (c == '-')
            c = ' ';
    }
    const int choice = FindSharingChoice(caption);
    if (choice < 0)
        return std::nullopt;
    return choice;
}

Result<std::string> DateAfterDays(std::chrono::sys_days today, std::string_view days)
{
    using namespace std::chrono;
    static constexpr std::array<std::string_view, 12> kMonths
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };

    // Only plain digits: a sign, blanks or a fraction would be a guess.
    long count = -1;
    // from_chars takes a leading minus for a signed type but no plus or blank, and reports an
    // overflow of long as an error.
    const auto [end, error] = std::from_chars(days.data(), days.data() + days.size(), count);
    // The empty test comes first so front() reads only a non-empty text; the minus test refuses
    // "-0", which parses as zero.
    if (days.empty() || error != std::errc() || end != days.data() + days.size() || count < 0
        || days.front() == '-') {
        std::string reason = "\"";
        reason += days;
        reason += "\" is not a number of days";
        return Fail(std::move(reason));
    }

    // A date's year has at most four digits.
    constexpr sys_days kLastDay = year_month_day(year(9999), December, day(31));
    if (count > (kLastDay - today).count())
        return Fail(std::string(days) + " days from today passes the year 9999");

    // Example: today 2027-01-01 and "4" give 2027-01-05, written "5-jan-2027", with no leading
    // zero on the day.
    const year_month_day date(today + std::chrono::days(count));
    return std::to_string(unsigned(date.day())) + '-'
        + std::string(kMonths[unsigned(date.month()) - 1]) + '-' + std::to_string(int(date.year()));
}

Result<void> ResolveEntry(const EntryInput& entry, const FormDefaults& defaults,
    bool absentExpirationIsPermanent, std::chrono::sys_days today, ResolvedTexts& texts,
    LicenseFields& fields)
{
    // Reset so nothing from the previous entry survives; an expiration left as this reset makes it
    // is what marks the entry permanent.
    fields = LicenseFields();
    fields.feature = entry.feature.value_or("");
    if (entry.days) {
        if (entry.expiration || entry.permanent)
            return Fail(entry.expiration ? "a number of days and an expiration date exclude "
                                           "each other"
                                         : "a number of days and a permanent licence exclude "
                                           "each other");
        Result<std::string> date = DateAfterDays(today, *entry.days);
        if (!date)
            return Fail(date.reason());
        // fields points at the text kept in texts, so texts must outlive fields.
        texts.expiration = std::move(*date);
        fields.expiration = texts.expiration;
    } else if (entry.expiration) {
        fields.expiration = *entry.expiration;
    } else if (!entry.permanent && !absentExpirationIsPermanent) {
        // An empty date rather than the reset value, which the builder then refuses.
        fields.expiration = std::string_view();
    }
    fields.count = entry.count.value_or("");
    fields.serverName = entry.serverName.value_or("");
    fields.serverHostId = entry.serverHostId.value_or("");
    fields.type = entry.type.value_or(kDemo);
    fields.hostId = entry.hostId.value_or("");
    fields.version = entry.version.value_or(defaults.version);
    fields.startDate = entry.startDate.value_or(defaults.startDate);
    // The text pointer is never null, so the result is ignored; choice 0 leaves texts.sharing
    // empty, and choice 3 gives the prefix followed by UH.
    MakeSharingText(entry.sharingChoice.value_or(defaults.sharingChoice), &texts.sharing);
    fields.sharing = texts.sharing;
    fields.port = entry.port.value_or(defaults.port);
    fields.spxAddress = entry.spxAddress.value_or(defaults.spxAddress);
    fields.vendorName = entry.vendorName.value_or(defaults.vendorName);
    fields.daemonPath = entry.daemonPath.value_or(defaults.daemonPath);
    fields.vendorInfo = entry.vendorInfo.value_or(defaults.vendorInfo);
    return {};
}
