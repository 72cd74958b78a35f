// JSON Lines input of the command line, on simdjson's on-demand parser. Each
// line is parsed in place inside the whole input, whose following bytes serve
// as the parser's padding; only the last line needs a padded copy. Places and
// the details of a failure are worked out only when a message needs them.
#include "cli/JsonLinesReader.h"

#include "entry/EntryFields.h"
#include "text/HexDigit.h"
#include "text/Printable.h"
#include "text/Utf8.h"

#include <simdjson.h>

#include <algorithm>
#include <new>
#include <optional>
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

// The number of the \uXXXX escape at `at`, or none when four hex digits do
// not follow the \u.
std::optional<unsigned> UnicodeEscapeAt(std::string_view text, std::size_t at)
{
    if (at + 6 > text.size() || text.compare(at, 2, "\\u") != 0
        || !std::all_of(text.begin() + std::ptrdiff_t(at + 2),
            text.begin() + std::ptrdiff_t(at + 6), [](char c) { return HexDigitValue(c) >= 0; }))
        return std::nullopt;
    return unsigned(std::stoul(std::string(text.substr(at + 2, 4)), nullptr, 16));
}

// An escape of a JSON string that gives no character: where it starts in the
// line, and why.
struct BadEscape {
    std::size_t at;
    std::string reason;
};

// What is wrong with the escape at `at`, or none when it is a good one; sets
// `length` to the length of a good one.
std::optional<std::string> EscapeProblem(std::string_view text, std::size_t at, std::size_t& length)
{
    constexpr std::string_view kShortEscapes = "\"\\/bfnrt";
    if (at + 1 < text.size() && kShortEscapes.find(text[at + 1]) != std::string_view::npos) {
        length = 2;
        return std::nullopt;
    }
    if (at + 1 >= text.size() || text[at + 1] != 'u') {
        return Quote(text.substr(at, at + 1 < text.size() ? Utf8CharLength(text, at + 1) + 1 : 1))
            + " is no JSON escape (a backslash is written \\\\)";
    }
    const std::optional<unsigned> unit = UnicodeEscapeAt(text, at);
    if (!unit) {
        std::size_t end = at + 2;
        while (end < text.size() && end < at + 6 && HexDigitValue(text[end]) >= 0)
            ++end;
        return Quote(text.substr(at, end - at)) + " is a \\u escape without its four hex digits";
    }
    length = 6;
    const bool high = *unit >= 0xD800 && *unit <= 0xDBFF;
    const bool low = *unit >= 0xDC00 && *unit <= 0xDFFF;
    if (high) {
        const std::optional<unsigned> next = UnicodeEscapeAt(text, at + 6);
        if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
            length = 12;
            return std::nullopt;
        }
    }
    if (high || low)
        return Quote(text.substr(at, 6))
            + " is half of a surrogate pair, which is no character on its own";
    return std::nullopt;
}

// The offset of the first \u0000 escape in the JSON string whose opening
// quote is at `quote` in `text`, or npos.
std::size_t FindNulEscape(std::string_view text, std::size_t quote)
{
    for (std::size_t i = quote + 1; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\')
            continue;
        if (text.compare(i, 6, "\\u0000") == 0)
            return i;
        ++i;
    }
    return std::string_view::npos;
}

// The first escape that gives no character in the JSON string whose opening
// quote is at `quote` in `text`.
std::optional<BadEscape> FindBadEscape(std::string_view text, std::size_t quote)
{
    for (std::size_t i = quote + 1; i < text.size() && text[i] != '"';) {
        if (text[i] != '\\') {
            ++i;
            continue;
        }
        std::size_t length = 0;
        if (std::optional<std::string> problem = EscapeProblem(text, i, length))
            return BadEscape { i, std::move(*problem) };
        i += length;
    }
    return std::nullopt;
}

// The line being read, for placing failures in it.
struct LineSpot {
    std::string_view text; // the line as the parser reads it: inside the input, or its copy
    std::string_view name;
    std::size_t line;

    std::size_t Offset(const char* at) const { return std::size_t(at - text.data()); }

    // `offset` is npos when the failure has no column.
    Failure At(Failure failure, std::size_t offset) const
    {
        const std::size_t column = offset < text.size() ? offset + 1 : 0;
        return AtInputPlace(std::move(failure), name, line, column);
    }

    Failure Malformed(simdjson::error_code code, std::size_t offset) const
    {
        return At(
            FailInput(std::string("malformed JSON: ") + simdjson::error_message(code)), offset);
    }

    // A string that did not unescape: its bad escape, when it has one.
    Failure BadString(std::string prefix, std::size_t quote, simdjson::error_code code) const
    {
        if (std::optional<BadEscape> bad = FindBadEscape(text, quote))
            return At(FailInput(prefix + bad->reason), bad->at);
        return At(FailInput("malformed JSON: " + prefix + simdjson::error_message(code)), quote);
    }
};

// One member of the object on the line: its key and where it stands.
struct FieldSpot {
    const LineSpot& line;
    std::string_view key;
    std::size_t keyQuote; // the offset of the key's opening quote

    std::string AtKey() const { return "key " + Quote(key) + ": "; }

    // The offset of the member's value: after the key, a colon and blanks.
    std::size_t ValueOffset() const
    {
        const std::string_view text = line.text;
        std::size_t i = keyQuote + 1;
        while (i < text.size() && text[i] != '"')
            i += text[i] == '\\' ? 2 : 1;
        i = text.find(':', i);
        return i == std::string_view::npos ? keyQuote : text.find_first_not_of(" \t\r\n", i + 1);
    }

    Failure AtValue(Failure failure) const
    {
        failure.reason = AtKey() + failure.reason;
        return line.At(std::move(failure), ValueOffset());
    }
};

// The text a value gives its field: a string, or for a number or a type the
// number as it is written ("count": 10 is "10", "version": 1.000 is
// "1.000"). This and ReadField are steps of ParseLine, inlined into it: the
// parser's iterator then stays in registers, which takes some 40% off the
// reader's cost per line.
[[gnu::always_inline]] inline Result<std::string_view> ValueText(od::value& value,
    od::json_type type, const EntryFieldRow& row, const FieldSpot& spot, bool mayHoldNul)
{
    const bool takesNumber = row.input == FieldInput::kNumber || row.input == FieldInput::kType;
    std::string_view text;
    if (type == od::json_type::number && takesNumber) {
        text = value.raw_json_token();
        text = text.substr(0, text.find_last_not_of(" \t\r\n") + 1);
        if (!IsJsonNumber(text))
            return spot.AtValue(FailInput("malformed JSON: expected a number"));
        return text;
    }
    if (type == od::json_type::string) {
        if (auto failure = value.get_string().get(text))
            return spot.line.BadString(spot.AtKey(), spot.ValueOffset(), failure);
        // The parser refuses a control character standing raw in a string,
        // so a NUL can only come from a \u0000 escape; the values are searched
        // for one only when the line holds that escape.
        if (mayHoldNul && text.find('\0') != std::string_view::npos) {
            Failure failure = Fail(spot.AtKey()
                + "holds a NUL character (\\u0000), which a licence file cannot carry");
            return spot.line.At(
                std::move(failure), FindNulEscape(spot.line.text, spot.ValueOffset()));
        }
        return text;
    }
    std::string expected = "expected a string";
    if (takesNumber)
        expected += " or a number";
    else if (row.input == FieldInput::kExpiration)
        expected += " or null";
    return spot.AtValue(FailInput(expected));
}

// Takes one member of the line's object into `entry`; `seen` has a bit for
// each field the line has given.
[[gnu::always_inline]] inline Result<void> ReadField(
    od::field& field, const LineSpot& line, bool mayHoldNul, std::uint32_t& seen, EntryInput& entry)
{
    const std::size_t keyQuote = line.Offset(field.key().raw()) - 1;
    std::string_view name;
    if (auto failure = field.unescaped_key().get(name))
        return line.BadString("in a key, ", keyQuote, failure);
    const FieldSpot spot { line, name, keyQuote };
    const EntryFieldRow* row = FindEntryKey(name);
    if (!row)
        return line.At(FailInput(UnknownKeyReason(name, KeyNames::kKeys)), keyQuote);
    const unsigned bit = 1u << unsigned(row - kEntryFieldTable);
    if (seen & bit)
        return line.At(FailInput("key " + Quote(name) + " given twice"), keyQuote);
    seen |= bit;

    od::value& value = field.value();
    od::json_type type;
    if (auto failure = value.type().get(type))
        return spot.AtValue(
            FailInput(std::string("malformed JSON: ") + simdjson::error_message(failure)));
    if (type == od::json_type::null && row->input == FieldInput::kExpiration) {
        if (value.is_null().error())
            return spot.AtValue(FailInput("malformed JSON: expected null"));
        entry.permanent = true;
        return {};
    }
    Result<std::string_view> text = ValueText(value, type, *row, spot, mayHoldNul);
    if (!text)
        return text.failure();
    if (Result<void> set = SetEntryValue(entry, *row, *text); !set)
        return spot.AtValue(std::move(set).failure());
    return {};
}

} // namespace

struct CJsonLinesReader::Parser {
    od::parser parser;
    simdjson::padded_string lastLine; // the input's last line, which has no bytes after it
};

CJsonLinesReader::CJsonLinesReader(std::string_view input, std::string name)
    : m_parser(std::make_unique<Parser>())
    , m_input(input)
    , m_name(std::move(name))
{
    // Converters from spreadsheets often start their output with one.
    if (m_input.starts_with(kByteOrderMark))
        m_position = kByteOrderMark.size();
}

CJsonLinesReader::~CJsonLinesReader() = default;

std::string CJsonLinesReader::Where() const
{
    return InputPlaceText(m_name, m_lineNumber);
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
    const LineSpot spot { std::string_view(text.data(), line.size()), m_name, m_lineNumber };

    od::document document;
    od::json_type documentType;
    od::object object;
    if (auto failure = m_parser->parser.iterate(text).get(document)) {
        // The parser cannot have the memory for a very long line: that is no
        // fault of the line, and ends the run as running out of memory does.
        if (failure == simdjson::MEMALLOC)
            throw std::bad_alloc();
        return spot.Malformed(failure, FindInvalidUtf8(line));
    }
    // Where the parser stopped, for a failure in the structure of the line.
    const auto stopped = [&] {
        const char* at = nullptr;
        return document.current_location().get(at) ? std::string_view::npos : spot.Offset(at);
    };
    if (auto failure = document.type().get(documentType))
        return spot.Malformed(failure, stopped());
    if (documentType != od::json_type::object)
        return spot.At(FailInput("malformed JSON: expected one object on the line"), 0);
    if (auto failure = document.get_object().get(object))
        return spot.Malformed(failure, stopped());

    const bool mayHoldNul = line.find("\\u0000") != std::string_view::npos;
    std::uint32_t seen = 0;
    for (auto field : object) {
        od::field member;
        if (auto failure = std::move(field).get(member))
            return spot.Malformed(failure, stopped());
        if (Result<void> read = ReadField(member, spot, mayHoldNul, seen, entry); !read)
            return read.failure();
    }

    // Anything after the object makes the line malformed: the document then
    // still has a place to read from.
    const char* after = nullptr;
    if (!document.current_location().get(after))
        return spot.At(FailInput("malformed JSON: more after the object"), spot.Offset(after));
    return true;
}
