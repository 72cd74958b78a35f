// CSV input of the command line, on libcsv. The input is fed to the parser a
// line at a time, each piece ending after one line end (CR LF, LF or a lone
// CR), so that a row ends only where a piece does and every row and failure
// knows its line; a quoted cell may hold line breaks, and its row then spans
// several pieces. Places inside a row are worked out again from its bytes,
// and only when a message needs one.
#include "cli/CsvReader.h"

#include "cli/FormulaGuard.h"
#include "entry/EntryFields.h"
#include "text/Printable.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// RFC 4180 keeps the blanks around a cell; libcsv would trim them.
int NoSpaceCharacters(unsigned char)
{
    return 0;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

std::string DelimiterName(char c)
{
    if (c == '\t')
        return "a tab";
    std::string name(3, '"');
    name[1] = c;
    return name;
}

} // namespace

CCsvReader::CCsvReader(std::string_view input, std::string name, std::optional<char> delimiter)
    : m_input(input)
    , m_name(std::move(name))
    , m_delimiter(delimiter)
{
    // Unbalanced quotes, and a quoted cell left open at the end, are errors.
    csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_space_func(&m_parser, NoSpaceCharacters);
    if (m_input.starts_with(kByteOrderMark))
        m_position = m_lineStart = kByteOrderMark.size();
}

CCsvReader::~CCsvReader()
{
    csv_free(&m_parser);
}

std::string CCsvReader::Where() const
{
    return InputPlaceText(m_name, m_rowLine);
}

void CCsvReader::OnCell(void* data, std::size_t size, void* self)
{
    static_cast<CCsvReader*>(self)->m_cells.emplace_back(static_cast<const char*>(data), size);
}

void CCsvReader::OnRowEnd(int, void* self)
{
    static_cast<CCsvReader*>(self)->m_rowEnded = true;
}

// The length of the line end at `at`: 2 for CR LF, 1 for a lone CR or LF, 0
// when there is none.
std::size_t CCsvReader::LineEndLength(std::size_t at) const
{
    if (at >= m_input.size() || !IsLineEnd(m_input[at]))
        return 0;
    return m_input[at] == '\r' && at + 1 < m_input.size() && m_input[at + 1] == '\n' ? 2 : 1;
}

void CCsvReader::SkipBlankLines()
{
    // Between rows libcsv passes over line ends as well; they are passed over
    // here so that the next row knows the line it starts on.
    while (const std::size_t length = LineEndLength(m_position)) {
        m_position += length;
        ++m_line;
        m_lineStart = m_position;
    }
}

// The failure placed at the line and column of the byte at `offset`, which
// lies in the row being read.
Failure CCsvReader::FailAt(Failure failure, std::size_t offset) const
{
    std::size_t line = m_rowLine;
    std::size_t lineStart = m_rowLineStart;
    for (std::size_t i = m_rowStart; i < offset;) {
        const std::size_t length = LineEndLength(i);
        if (length == 0) {
            ++i;
            continue;
        }
        i += length;
        ++line;
        lineStart = i;
    }
    return AtInputPlace(std::move(failure), m_name, line, offset - lineStart + 1);
}

// The offset of the first byte of cell `cell` (counting from 0) of the row
// being read, its opening quote for a quoted cell. libcsv has parsed the row
// up to there strictly, so its quotes are balanced and doubled as RFC 4180
// says.
std::size_t CCsvReader::CellStart(std::size_t cell) const
{
    std::size_t at = m_rowStart;
    const std::size_t end = m_position;
    for (std::size_t i = 0; i < cell && at < end; ++i) {
        if (m_input[at] == '"') {
            for (++at; at < end; ++at) {
                if (m_input[at] == '"' && (at + 1 >= end || m_input[++at] != '"'))
                    break;
            }
        }
        while (at < end && m_input[at] != m_separator && !IsLineEnd(m_input[at]))
            ++at;
        if (at < end && m_input[at] == m_separator)
            ++at;
    }
    return at;
}

Result<char> CCsvReader::SniffDelimiter() const
{
    // The header's names hold none of these, so the one that stands between
    // them outside quotes is the delimiter; a header of one name has none.
    constexpr std::string_view kDelimiters = ",;\t";
    std::string found;
    bool quoted = false;
    for (std::size_t i = m_position; i < m_input.size(); ++i) {
        const char c = m_input[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && IsLineEnd(c))
            break;
        else if (!quoted && kDelimiters.find(c) != std::string_view::npos
            && found.find(c) == std::string::npos)
            found += c;
    }
    if (found.size() > 1) {
        Failure failure = FailInput("the header line holds " + DelimiterName(found[0]) + " and "
            + DelimiterName(found[1])
            + " between its names; say which one separates the cells with --delimiter");
        return AtInputPlace(std::move(failure), m_name, m_line, 0);
    }
    return found.empty() ? ',' : found[0];
}

// Feeds the parser the next piece of the input: up to and including the next
// line end, or the rest of the input.
Result<void> CCsvReader::ParsePiece()
{
    const std::size_t start = m_position;
    std::size_t end = start;
    while (end < m_input.size() && !IsLineEnd(m_input[end]))
        ++end;
    const std::size_t lineEnd = LineEndLength(end);
    end += lineEnd;
    const std::size_t parsed
        = csv_parse(&m_parser, m_input.data() + start, end - start, OnCell, OnRowEnd, this);
    if (parsed != end - start) {
        if (csv_error(&m_parser) != CSV_EPARSE)
            throw std::bad_alloc();
        // In strict mode libcsv stops at a quote inside a cell that does not
        // start with one, or at what follows a closing quote other than a
        // delimiter or the line's end.
        const std::size_t at = start + parsed;
        const char* reason = m_input[at] == '"'
            ? "malformed CSV: a double quote inside a cell that does not start with one (put "
              "the cell in double quotes and double each quote inside it)"
            : "malformed CSV: a quoted cell goes on after its closing quote";
        return FailAt(FailInput(reason), at);
    }
    m_position = end;
    if (lineEnd) {
        ++m_line;
        m_lineStart = m_position;
    }
    return {};
}

Result<bool> CCsvReader::ReadRow()
{
    m_cells.clear();
    m_rowEnded = false;
    SkipBlankLines();
    if (m_position >= m_input.size())
        return false;
    m_rowStart = m_position;
    m_rowLine = m_line;
    m_rowLineStart = m_lineStart;
    while (!m_rowEnded) {
        if (m_position < m_input.size()) {
            if (Result<void> parsed = ParsePiece(); !parsed)
                return parsed.failure();
            continue;
        }
        // The input ends inside the row, which the end of input ends.
        if (csv_fini(&m_parser, OnCell, OnRowEnd, this) != 0) {
            if (csv_error(&m_parser) != CSV_EPARSE)
                throw std::bad_alloc();
            return FailAt(FailInput("a quoted cell is not closed: its opening quote has no "
                                    "closing one before the end of the input"),
                CellStart(m_cells.size()));
        }
        break;
    }
    if (Result<void> text = CheckRowText(); !text)
        return text.failure();
    return true;
}

// Refuses a row whose bytes are not UTF-8 text.
Result<void> CCsvReader::CheckRowText() const
{
    const std::string_view row = m_input.substr(m_rowStart, m_position - m_rowStart);
    const std::size_t invalid = FindInvalidUtf8(row);
    if (invalid == std::string_view::npos)
        return {};
    return FailAt(FailInput("the byte " + Printable(row.substr(invalid, 1))
                      + " is not UTF-8 text; save the file as \"CSV UTF-8\""),
        m_rowStart + invalid);
}

Result<void> CCsvReader::ReadHeader()
{
    SkipBlankLines();
    if (m_delimiter) {
        m_separator = *m_delimiter;
    } else {
        Result<char> sniffed = SniffDelimiter();
        if (!sniffed)
            return sniffed.failure();
        m_separator = *sniffed;
    }
    csv_set_delim(&m_parser, static_cast<unsigned char>(m_separator));

    const Result<bool> row = ReadRow();
    if (!row || !*row)
        return row ? Result<void>() : row.failure();
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const std::string& name = m_cells[i];
        if (name.empty()) {
            // A spreadsheet may save empty columns after the last one used.
            m_columns.push_back(nullptr);
            continue;
        }
        const EntryFieldRow* field = FindEntryHeader(name);
        if (!field)
            return FailAt(
                FailInput(UnknownKeyReason(name, KeyNames::kKeysAndCaptions)), CellStart(i));
        const auto earlier = std::find(m_columns.begin(), m_columns.end(), field);
        if (earlier != m_columns.end()) {
            const std::string& first = m_cells[std::size_t(earlier - m_columns.begin())];
            return FailAt(
                FailInput(first == name ? "key " + Quote(name) + " given twice in the header"
                                        : "key " + Quote(name) + " names the same field as "
                            + Quote(first) + " before it"),
                CellStart(i));
        }
        m_columns.push_back(field);
    }
    return {};
}

// Takes the cells of the row last read into `entry`.
Result<void> CCsvReader::TakeCells(EntryInput& entry) const
{
    // A NUL can stand only inside a cell; a licence file cannot carry it.
    const char* row = m_input.data() + m_rowStart;
    if (const void* nul = std::memchr(row, '\0', m_position - m_rowStart)) {
        return FailAt(Fail("a NUL character, which a licence file cannot carry"),
            m_rowStart + std::size_t(static_cast<const char*>(nul) - row));
    }
    entry = EntryInput();
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const std::string& cell = m_cells[i];
        if (cell.empty())
            continue;
        if (i >= m_columns.size() || !m_columns[i])
            return FailAt(
                FailInput("a cell in a column that the header does not name"), CellStart(i));
        const EntryFieldRow& field = *m_columns[i];
        if (Result<void> set = SetEntryValue(entry, field, DropFormulaGuard(cell)); !set) {
            Failure failure = std::move(set).failure();
            failure.reason = "key " + Quote(field.key) + ": " + failure.reason;
            return FailAt(std::move(failure), CellStart(i));
        }
    }
    return {};
}

Result<bool> CCsvReader::Next(EntryInput& entry)
{
    if (!m_headerRead) {
        m_headerRead = true;
        if (Result<void> header = ReadHeader(); !header)
            return header.failure();
    }
    for (;;) {
        const Result<bool> row = ReadRow();
        if (!row || !*row)
            return row;
        if (std::all_of(
                m_cells.begin(), m_cells.end(), [](const std::string& c) { return c.empty(); }))
            continue;
        if (Result<void> taken = TakeCells(entry); !taken)
            return taken.failure();
        return true;
    }
}
