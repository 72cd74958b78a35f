// The date text test shared by the Basic page, the stored start date and the
// command line.
#include "license/DateText.h"

#include "license/FieldRules.h"
#include "text/Printable.h"

int IsValidDate(std::string_view text)
{
    // The file checker's reading of a date makes the same test on its way.
    return ReadDate(text).passesTest ? 1 : 0;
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
