// Reads licence entries from JSON Lines: one object a line, keys named as
// in the table of the entry's fields.
#pragma once

#include "cli/EntryReader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CJsonLinesReader : public IEntryReader {
public:
    // `input` must stay alive and unchanged while the reader is used. A
    // byte-order mark at its start is passed over.
    explicit CJsonLinesReader(std::string_view input);
    ~CJsonLinesReader() override;

    // Blank lines are passed over. A failure names the key and what is wrong
    // with it.
    Result<bool> Next(EntryInput& entry) override;

    std::string Where() const override;

    // The number of the line last read, counting from 1.
    std::size_t LineNumber() const { return m_lineNumber; }

private:
    Result<bool> ParseLine(std::string_view line, EntryInput& entry);

    struct Parser;
    std::unique_ptr<Parser> m_parser;
    std::string_view m_input;
    std::size_t m_position = 0;
    std::size_t m_lineNumber = 0;
};
