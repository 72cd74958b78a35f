// Reads licence entries from JSON Lines: one object a line, keys named as
// the fields of an entry.
#pragma once

#include "cli/EntryInput.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CJsonLinesReader {
public:
    // `input` must stay alive and unchanged while the reader is used.
    explicit CJsonLinesReader(std::string_view input);
    ~CJsonLinesReader();

    enum Result { kEntry, kEnd, kError };

    // Reads the next entry. Blank lines are passed over. On kError, `error`
    // names the key and what is wrong with it. The texts of `entry` live until
    // the next call.
    Result Next(EntryInput& entry, std::string& error);

    // The number of the line last read, counting from 1.
    std::size_t LineNumber() const { return m_lineNumber; }

private:
    Result ParseLine(std::string_view line, EntryInput& entry, std::string& error);

    struct Parser;
    std::unique_ptr<Parser> m_parser;
    std::string_view m_input;
    std::size_t m_position = 0;
    std::size_t m_lineNumber = 0;
};
