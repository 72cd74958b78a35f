// JSON Lines input of the command line, on simdjson's on-demand parser. Each
// line is parsed in place inside the whole input, whose following bytes serve
// as the parser's padding; only the last line needs a padded copy.
#include "cli/JsonLinesReader.h"

#include "form/EntryFields.h"
#include "text/Printable.h"

#include <simdjson.h>

#include <algorithm>
#include <new>
#include <string>

namespace {

namespace od = simdjson::ondemand;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A JSON number as the grammar allows it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view token)
{
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < token.size() && token[i] == '-')
        ++i;
    const std::size_t start = i;
    const std::size_t whole = digits();
    if (whole == 0 || (whole > 1 && token[start] == '0'))
        return false;
    if (i < token.size() && token[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == token.size();
}

// A line of blanks, tabs and CRs alone; most lines end the search at their
// first byte.
bool IsBlank(std::string_view line)
{
    return std::all_of(
        line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

} // namespace

struct CJsonLinesReader::Parser {
    od::parser parser;
    simdjson::padded_string lastLine; // the input's last line, which has no bytes after it
};

CJsonLinesReader::CJsonLinesReader(std::string_view input)
    : m_parser(std::make_unique<Parser>())
    , m_input(input)
{
    // Converters from spreadsheets often start their output with one.
    if (m_input.starts_with(kByteOrderMark))
        m_position = kByteOrderMark.size();
}

CJsonLinesReader::~CJsonLinesReader() = default;

std::string CJsonLinesReader::Where() const
{
    return "line " + std::to_string(m_lineNumber);
}

Result<bool> CJsonLinesReader::Next(EntryInput& entry)
{
    while (m_position < m_input.size()) {
        std::size_t end = m_input.find('\n', m_position);
        if (end == std::string_view::npos)
            end = m_input.size();
        const std::string_view line = m_input.substr(m_position, end - m_position);
        m_position = end + 1;
        ++m_lineNumber;
        if (!IsBlank(line))
            return ParseLine(line, entry);
    }
    return false;
}

Result<bool> CJsonLinesReader::ParseLine(std::string_view line, EntryInput& entry)
{
    entry = EntryInput();

    // The parser reads a little past the end of the text; inside the input the
    // bytes of the next lines are there to be read.
    const std::size_t available = m_input.size() - std::size_t(line.data() - m_input.data());
    simdjson::padded_string_view text;
    if (available - line.size() >= simdjson::SIMDJSON_PADDING) {
        text = simdjson::padded_string_view(line.data(), line.size(), available);
    } else {
        m_parser->lastLine = simdjson::padded_string(line);
        text = m_parser->lastLine;
    }

    auto malformed = [](simdjson::error_code failure) {
        return Fail(std::string("malformed JSON: ") + simdjson::error_message(failure));
    };
    od::document document;
    od::json_type documentType;
    od::object object;
    if (auto failure = m_parser->parser.iterate(text).get(document)) {
        // The parser cannot have the memory for a very long line: that is no
        // fault of the line, and ends the run as running out of memory does.
        if (failure == simdjson::MEMALLOC)
            throw std::bad_alloc();
        return malformed(failure);
    }
    if (auto failure = document.type().get(documentType))
        return malformed(failure);
    if (documentType != od::json_type::object || document.get_object().get(object))
        return Fail("malformed JSON: expected one object on the line");

    // The parser refuses a control character standing raw in a string, so a
    // NUL can only come from a \u0000 escape; the values are searched for
    // one only when the line holds that escape, which spares a search per
    // value.
    const bool mayHoldNul = line.find("\\u0000") != std::string_view::npos;

    std::uint32_t seen = 0;
    for (auto field : object) {
        std::string_view name;
        od::value value;
        if (auto failure = field.unescaped_key().get(name))
            return malformed(failure);
        // Made only for a message: every key of every line passes here.
        const auto atKey = [name] { return "key " + Quote(name) + ": "; };
        if (auto failure = field.value().get(value))
            return Fail("malformed JSON at " + atKey() + simdjson::error_message(failure));
        const EntryFieldRow* row = FindEntryKey(name);
        if (!row)
            return Fail("unknown key " + Quote(name));
        const unsigned bit = 1u << unsigned(row - kEntryFieldTable);
        if (seen & bit)
            return Fail("key " + Quote(name) + " given twice");
        seen |= bit;

        od::json_type type;
        if (auto failure = value.type().get(type))
            return Fail("malformed JSON at " + atKey() + simdjson::error_message(failure));

        std::string_view string;
        if (type == od::json_type::null && row->input == FieldInput::kExpiration) {
            if (value.is_null().error())
                return Fail("malformed JSON at key \"expiration\"");
            entry.permanent = true;
            continue;
        }
        if (type == od::json_type::number
            && (row->input == FieldInput::kNumber || row->input == FieldInput::kType)) {
            // A number stands for the text it is written as: "count": 10 is "10",
            // "version": 1.000 is "1.000".
            string = value.raw_json_token();
            string = string.substr(0, string.find_last_not_of(" \t\r\n") + 1);
            if (!IsJsonNumber(string))
                return Fail("malformed JSON at " + atKey() + "expected a number");
        } else if (type == od::json_type::string) {
            // A string that does not unescape holds a \u escape that names no
            // character, such as half of a surrogate pair.
            if (value.get_string().get(string))
                return Fail(atKey()
                    + "holds a \\u escape that is no character, such as half "
                      "of a surrogate pair (\\ud800)");
            // A NUL cannot stand in a licence file; it is no line break either.
            if (mayHoldNul && string.find('\0') != std::string_view::npos)
                return Fail(atKey()
                    + "holds a NUL character (\\u0000), which a licence file "
                      "cannot carry");
        } else {
            std::string expected = "expected a string";
            if (row->input == FieldInput::kNumber || row->input == FieldInput::kType)
                expected += " or a number";
            else if (row->input == FieldInput::kExpiration)
                expected += " or null";
            return Fail(atKey() + expected);
        }
        if (Result<void> set = SetEntryValue(entry, *row, string); !set)
            return Fail(atKey() + set.reason());
    }

    // Anything after the object makes the line malformed: the document then
    // still has a place to read from.
    if (!document.current_location().error())
        return Fail("malformed JSON: more after the object");
    return true;
}
