// Reads licence entries from JSON Lines: one object a line, keys named as
// in the table of the entry's fields.
#pragma once

#include "cli/EntryReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CJsonLinesReader : public IEntryReader {
public:
    // `input` must stay alive and unchanged while the reader is used; `name`
    // names it in messages. A byte-order mark at its start is passed over.
    explicit CJsonLinesReader(std::string_view input, std::string name = {});
    ~CJsonLinesReader() override;

    CJsonLinesReader(const CJsonLinesReader&) = delete;
    CJsonLinesReader& operator=(const CJsonLinesReader&) = delete;

    // Blank lines are passed over. A failure names the key and what is wrong
    // with it, at the line and column where it stands.
    Result<bool> Next(EntryInput& entry) override;

    std::string Where() const override;

private:
    struct Parser;

    Result<bool> ParseLine(std::string_view line, EntryInput& entry);

    std::unique_ptr<Parser> m_parser;
    std::string_view m_input;
    std::string m_name;
    std::size_t m_position = 0;
    std::size_t m_lineNumber = 0;
};
