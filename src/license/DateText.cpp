// The date text test shared by the Basic page, the stored start date and the
// command line.
#include "license/DateText.h"

#include "text/Printable.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

int IsValidDate(std::string_view text)
{
    // Day: one digit followed by the hyphen, or two digits.
    if (text.empty() || !IsDigit(text[0]))
        return 0;
    std::size_t dayLength = 1;
    if (text.size() < 2 || text[1] != '-') {
        if (text.size() < 2 || !IsDigit(text[1]))
            return 0;
        dayLength = 2;
    }
    int day = 0;
    for (std::size_t i = 0; i < dayLength; ++i)
        day = day * 10 + (text[i] - '0');
    if (day < 1 || day > 31)
        return 0;

    // Hyphen, three letters, hyphen.
    std::string_view rest = text.substr(dayLength);
    if (rest.size() < 5 || rest[0] != '-' || rest[4] != '-')
        return 0;
    for (std::size_t i = 1; i <= 3; ++i) {
        if (!IsAsciiLetter(rest[i]))
            return 0;
    }

    // Year: one to four digits, ending the text.
    std::string_view year = rest.substr(5);
    if (year.empty() || year.size() > 4)
        return 0;
    for (char c : year) {
        if (!IsDigit(c))
            return 0;
    }
    return 1;
}

std::string BadDateMessage(std::string_view date)
{
    // The date as typed, in quotes, with anything that is no printable
    // character escaped.
    std::string message = "I can't understand this date: ";
    message += Quote(date);
    message += "\n\nPlease enter dates in the form:\n\n         dd-mmm-yy[yy]";
    return message;
}
