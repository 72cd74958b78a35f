// Letter case in the program's comparisons: only A to Z and a to z count as
// letters, whatever bytes the texts hold.
#pragma once

#include <string_view>

inline constexpr char ToAsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Most texts compared are in the case of the name they are compared
        // with: equal bytes need no lowering.
        if (a[i] != b[i] && ToAsciiLower(a[i]) != ToAsciiLower(b[i]))
            return false;
    }
    return true;
}
