// The test of a typed date's form: day, three letters, year, joined by hyphens.
#pragma once

#include <string>
#include <string_view>

// 1 when `text` reads d[d]-LLL-y[y[y[y]]] with a day from 1 to 31 and any
// three ASCII letters; 0 otherwise, the empty text included. Only the form is
// tested: the month name and the day's fit in its month are not.
int IsValidDate(std::string_view text);

// What the form says about a date that fails the test: "I can't understand
// this date: ..." with the form dates are typed in.
std::string BadDateMessage(std::string_view date);
