// The date text test against a second, plainly written reading of the same
// form: d[d]-LLL-y[y[y[y]]] with a day from 1 to 31.
#include "FuzzCheck.h"

#include "license/DateText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool AllOf(std::string_view text, bool (*test)(char))
{
    for (char c : text) {
        if (!test(c))
            return false;
    }
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads the accepted form a second way: it splits at the first two hyphens, so a third hyphen ends
// up in the year, which then fails the digit test. For example, "7-Jan-27" gives day "7", month
// "Jan" and year "27", and is accepted.
bool Expected(std::string_view text)
{
    const std::size_t first = text.find('-');
    if (first == std::string_view::npos)
        return false;
    const std::size_t second = text.find('-', first + 1);
    if (second == std::string_view::npos)
        return false;
    const std::string_view day = text.substr(0, first);
    const std::string_view month = text.substr(first + 1, second - first - 1);
    const std::string_view year = text.substr(second + 1);
    if (day.empty() || day.size() > 2 || !AllOf(day, IsDigit))
        return false;
    // One or two digits make the day, so "09" is 9. A day of 0 or above 31, such as "0-jan-2027"
    // or "32-jan-2027", is refused, even though it has the right form.
    const int number = day.size() == 1 ? day[0] - '0' : (day[0] - '0') * 10 + (day[1] - '0');
    return number >= 1 && number <= 31 && month.size() == 3 && AllOf(month, IsLetter)
        && !year.empty() && year.size() <= 4 && AllOf(year, IsDigit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int accepted = IsValidDate(text);
    // The date test returns an int. It must be exactly 0 or 1 before it is compared with the plain
    // reading's bool.
    FUZZ_CHECK(accepted == 0 || accepted == 1);
    FUZZ_CHECK((accepted == 1) == Expected(text));
    return 0;
}
