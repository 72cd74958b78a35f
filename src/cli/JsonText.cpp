// JSON strings and CSV cells.
#include "cli/JsonText.h"

#include "check/FieldRules.h"

namespace {

void AppendEscaped(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            break;
        }
    }
    out.append(text, plain);
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (;;) {
        const std::size_t bad = FindInvalidUtf8(text);
        if (bad == std::string_view::npos)
            break;
        AppendEscaped(out, text.substr(0, bad));
        out += "\\ufffd";
        text.remove_prefix(bad + 1);
    }
    AppendEscaped(out, text);
    out += '"';
}

void AppendCsvCell(std::string& out, std::string_view text)
{
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos
        || (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}
