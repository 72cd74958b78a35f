// CSV input of the command line, on libcsv. The input is fed to the parser a
// line at a time, so that every row and every failure knows its line; a
// quoted cell may hold line breaks, and its row then spans several lines.
#include "cli/CsvReader.h"

#include "form/EntryFields.h"

#include <algorithm>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// RFC 4180 keeps the blanks around a cell; libcsv would trim them.
int NoSpaceCharacters(unsigned char)
{
    return 0;
}

} // namespace

CCsvReader::CCsvReader(std::string_view input)
    : m_input(input)
{
    // Unbalanced quotes, and a quoted cell left open at the end, are errors.
    csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_space_func(&m_parser, NoSpaceCharacters);
    if (m_input.starts_with(kByteOrderMark))
        m_position = kByteOrderMark.size();
}

CCsvReader::~CCsvReader()
{
    csv_free(&m_parser);
}

std::string CCsvReader::Where() const
{
    std::string where = "line " + std::to_string(m_rowLine);
    if (m_column)
        where += ", column " + std::to_string(m_column);
    return where;
}

Failure CCsvReader::FailAt(std::size_t column, std::string reason)
{
    m_column = column;
    return Fail(std::move(reason));
}

void CCsvReader::OnCell(void* data, std::size_t size, void* self)
{
    static_cast<CCsvReader*>(self)->m_cells.emplace_back(static_cast<const char*>(data), size);
}

void CCsvReader::OnRowEnd(int, void* self)
{
    static_cast<CCsvReader*>(self)->m_rowEnded = true;
}

Result<bool> CCsvReader::ReadRow()
{
    m_cells.clear();
    m_column = 0;
    m_rowEnded = false;
    m_rowLine = m_line + 1;
    while (!m_rowEnded) {
        if (m_position >= m_input.size()) {
            if (m_finished)
                return false;
            m_finished = true;
            if (csv_fini(&m_parser, OnCell, OnRowEnd, this) != 0)
                return FailAt(m_cells.size() + 1,
                    "a quoted cell is not closed ("
                        + std::string(csv_strerror(csv_error(&m_parser))) + ")");
            if (!m_rowEnded)
                return false;
            break;
        }
        std::size_t end = m_input.find('\n', m_position);
        end = end == std::string_view::npos ? m_input.size() : end + 1;
        const std::string_view line = m_input.substr(m_position, end - m_position);
        m_position = end;
        ++m_line;
        // Blank lines end no row; the next row starts after them.
        if (m_cells.empty() && !m_rowEnded && (line == "\n" || line == "\r\n"))
            m_rowLine = m_line + 1;
        const std::size_t parsed
            = csv_parse(&m_parser, line.data(), line.size(), OnCell, OnRowEnd, this);
        if (parsed != line.size()) {
            m_rowLine = m_line;
            return FailAt(m_cells.size() + 1,
                "malformed CSV: " + std::string(csv_strerror(csv_error(&m_parser))));
        }
    }
    return true;
}

Result<void> CCsvReader::ReadHeader()
{
    const Result<bool> row = ReadRow();
    if (!row)
        return Fail(row.reason());
    if (!*row)
        return {};
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const std::string& name = m_cells[i];
        if (name.empty()) {
            // A spreadsheet may save empty columns after the last one used.
            m_columns.push_back(nullptr);
            continue;
        }
        const EntryFieldRow* field = FindEntryKey(name);
        if (!field)
            return FailAt(i + 1, "unknown key \"" + name + "\" in the header");
        if (std::find(m_columns.begin(), m_columns.end(), field) != m_columns.end())
            return FailAt(i + 1, "key \"" + name + "\" given twice in the header");
        m_columns.push_back(field);
    }
    return {};
}

Result<bool> CCsvReader::Next(EntryInput& entry)
{
    if (!m_headerRead) {
        m_headerRead = true;
        if (Result<void> header = ReadHeader(); !header)
            return Fail(header.reason());
    }
    for (;;) {
        const Result<bool> row = ReadRow();
        if (!row || !*row)
            return row;
        if (std::all_of(
                m_cells.begin(), m_cells.end(), [](const std::string& c) { return c.empty(); }))
            continue;

        entry = EntryInput();
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const std::string& cell = m_cells[i];
            if (cell.empty())
                continue;
            if (i >= m_columns.size() || !m_columns[i])
                return FailAt(i + 1, "a cell in a column that the header does not name");
            const EntryFieldRow& field = *m_columns[i];
            if (Result<void> set = SetEntryValue(entry, field, cell); !set)
                return FailAt(i + 1, "key \"" + std::string(field.key) + "\": " + set.reason());
        }
        return true;
    }
}
