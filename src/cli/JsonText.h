// Writing JSON strings, C-quoted texts and CSV cells for the command line's
// outputs.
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

// The same as AppendJsonString with kReplaceInvalid, written at `to`, which
// must have room for LongestJsonString(text) bytes; returns the end of what
// was written. For writers that make room for many strings at once.
inline std::size_t LongestJsonString(std::string_view text)
{
    return 2 + 6 * text.size();
}
char* WriteJsonString(char* to, std::string_view text);

// Appends `text` in double quotes with its backslashes and quotes escaped
// and everything else made printable as in every message (\n, \r, \t, \xHH
// for other controls, DEL, the C1 controls and bytes that are not UTF-8), so
// that a line break or a quote in it cannot be taken for the end of the line
// or of the text. Well-formed UTF-8 stands as it is.
void AppendCQuoted(std::string& out, std::string_view text);

// Appends `text` as one CSV cell (RFC 4180): quoted, with its double quotes
// doubled, when it holds a comma, a double quote, a line break or a blank at
// either end; as it stands otherwise.
void AppendCsvCell(std::string& out, std::string_view text);
