// Writing JSON strings and CSV cells for the command line's outputs.
#pragma once

#include <string>
#include <string_view>

// Appends `text` as a JSON string with its quotes. Bytes that are not UTF-8
// become U+FFFD, so the output is always valid JSON.
void AppendJsonString(std::string& out, std::string_view text);

// Appends `text` as one CSV cell (RFC 4180): quoted, with its double quotes
// doubled, when it holds a comma, a double quote, a line break or a blank at
// either end; as it stands otherwise.
void AppendCsvCell(std::string& out, std::string_view text);
