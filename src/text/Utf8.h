// Well-formed UTF-8: the one test of it in the program.
#pragma once

#include <cstddef>
#include <string_view>

// The offset of the first byte of `text` that is not part of well-formed
// UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), or npos.
std::size_t FindInvalidUtf8(std::string_view text);

inline bool IsUtf8(std::string_view text)
{
    return FindInvalidUtf8(text) == std::string_view::npos;
}

// The length of the well-formed UTF-8 character that starts at `at`, or 0
// when the byte there starts none.
std::size_t Utf8CharLength(std::string_view text, std::size_t at);
