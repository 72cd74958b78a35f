// Escaping texts for messages. Plain printable ASCII, nearly every text the
// program shows, is passed over eight bytes at a time.
#include "text/Printable.h"

#include "text/Utf8.h"

#include <cstdint>
#include <cstring>

namespace {

// Whether any of the eight bytes of `block` is below 0x20, is DEL, or is
// 0x80 or above: the bytes that need a closer look.
bool NeedsLook(std::uint64_t block)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto hasLess
        = [](std::uint64_t v, std::uint64_t n) { return (v - kOnes * n) & ~v & kHigh; };
    return ((block & kHigh) | hasLess(block, 0x20) | hasLess(block ^ (kOnes * 0x7f), 1)) != 0;
}

void AppendHexEscape(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
}

void AppendControlEscape(std::string& out, unsigned char c)
{
    switch (c) {
    case '\t':
        out += "\\t";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    default:
        AppendHexEscape(out, c);
    }
}

} // namespace

void AppendPrintable(std::string& out, std::string_view text)
{
    const std::size_t size = text.size();
    std::size_t plain = 0; // the start of the bytes not yet appended
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t block;
            std::memcpy(&block, text.data() + i, 8);
            if (!NeedsLook(block)) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            ++i;
            continue;
        }
        if (c < 0x80) {
            out.append(text, plain, i - plain);
            AppendControlEscape(out, c);
            plain = ++i;
            continue;
        }
        const std::size_t length = Utf8CharLength(text, i);
        // U+0080 to U+009F, written C2 80 to C2 9F: terminals take some of
        // them as the start of a control sequence.
        const bool c1Control
            = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (length != 0 && !c1Control) {
            i += length;
            continue;
        }
        out.append(text, plain, i - plain);
        const std::size_t escaped = length == 0 ? 1 : length;
        for (std::size_t k = 0; k < escaped; ++k)
            AppendHexEscape(out, static_cast<unsigned char>(text[i + k]));
        i += escaped;
        plain = i;
    }
    out.append(text, plain, size - plain);
}

std::string Printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendPrintable(out, text);
    return out;
}

std::string Quote(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    AppendPrintable(out, text);
    out += '"';
    return out;
}
