// Whether a text is written in decimal digits alone.
#pragma once

#include <string_view>

// True when `text` holds one or more of the digits 0 to 9 and nothing else.
inline constexpr bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}
