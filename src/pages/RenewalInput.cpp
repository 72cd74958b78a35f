// Reading the expiration of a renewal.
#include "pages/RenewalInput.h"

#include "entry/EntryInput.h"
#include "license/DateText.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"

std::string RenewalPrompt(std::size_t count)
{
    // The noun follows the count: 1 gives "1 license", while 0 or 3 give "0 licenses" or "3
    // licenses".
    return "New expiration for " + std::to_string(count) + (count == 1 ? " license" : " licenses")
        + ": a number of days from today (90), a date (31-dec-2027 or 2027-12-31), or permanent.";
}

Result<std::optional<std::string>> ReadRenewalExpiration(
    std::string_view answer, std::chrono::sys_days today)
{
    // Every refusal quotes the answer, then `why` (a parenthesised reason or nothing), then the
    // forms that are accepted.
    const auto refuse = [answer](const std::string& why) {
        return Fail("I can't understand this expiration: " + Quote(answer) + why
            + "\n\nPlease enter a number of days from today, a date in the form dd-mmm-yyyy or "
              "yyyy-mm-dd, or permanent.");
    };
    // An engaged result holding an empty optional means no expiration at all.
    if (EqualsIgnoringCase(answer, "permanent"))
        return std::optional<std::string>();
    // Only a non-empty answer made of digits alone is a day count, so "90" goes here while "-5",
    // "+5" or "" do not.
    if (!answer.empty() && answer.find_first_not_of("0123456789") == std::string_view::npos) {
        Result<std::string> date = DateAfterDays(today, answer);
        if (!date)
            return refuse(" (" + date.reason() + ")");
        return std::optional<std::string>(std::move(*date));
    }
    // A failure here refuses with the converter's reason; an empty optional means the answer is
    // not an ISO date, so it is then tried in the licence's form.
    Result<std::optional<std::string>> iso = LicenseDateFromIso(answer);
    if (!iso)
        return refuse(" (" + iso.reason() + ")");
    if (*iso)
        return std::optional<std::string>(std::move(**iso));
    // The empty answer is checked first and refused without a reason.
    if (!answer.empty() && IsValidDate(answer))
        return std::optional<std::string>(std::string(answer));
    return refuse("");
}
