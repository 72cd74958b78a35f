// Writing JSON strings and CSV cells for the command line's outputs.
#pragma once

#include <string>
#include <string_view>

// What a JSON string does with bytes that are not UTF-8 text; the output is
// valid JSON either way.
enum class JsonBytes {
    // Each byte that is not part of well-formed UTF-8 becomes U+FFFD: for
    // texts that are meant to be UTF-8, such as a licence file's fields.
    kReplaceInvalid,
    // A text that is not UTF-8 throughout is taken byte by byte as 8-bit
    // characters of the same numbers (\u0080 to \u00ff), so that every byte
    // can be had back: for stored values, which are 8-bit text. DEL is
    // escaped with the other control characters.
    kKeepBytes,
};

// Appends `text` as a JSON string with its quotes.
void AppendJsonString(
    std::string& out, std::string_view text, JsonBytes bytes = JsonBytes::kReplaceInvalid);

// The place of the first byte of `text` from `from` on that cannot always be
// copied into a quoted text as it stands: below 0x20, from 0x80 on, a double
// quote, a backslash, or DEL when `stopAtDel`; the size of `text` when there
// is none. Plain ASCII is passed over eight bytes at a time.
std::size_t FindSpecialByte(std::string_view text, std::size_t from, bool stopAtDel);

// Appends `text` as one CSV cell (RFC 4180): quoted, with its double quotes
// doubled, when it holds a comma, a double quote, a line break or a blank at
// either end; as it stands otherwise.
void AppendCsvCell(std::string& out, std::string_view text);
