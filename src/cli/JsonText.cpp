// JSON strings, C-quoted texts and CSV cells.
#include "cli/JsonText.h"

#include "text/Printable.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The bytes that FindSpecialByte stops at: below 0x20, from 0x80 on, a
// double quote and a backslash; DEL only where it is asked to.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> special {};
    for (std::size_t c = 0; c < 256; ++c)
        special[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
    return special;
}();

// Whether any of the eight bytes of `block` is below 0x20, from 0x80 on, a
// double quote or a backslash.
bool HoldsSpecialByte(std::uint64_t block)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // Nonzero when a byte of `v` is below `n` (n at most 0x80).
    const auto hasLess
        = [](std::uint64_t v, std::uint64_t n) { return (v - kOnes * n) & ~v & kHigh; };
    return ((block & kHigh) | hasLess(block, 0x20) | hasLess(block ^ (kOnes * '"'), 1)
               | hasLess(block ^ (kOnes * '\\'), 1))
        != 0;
}

// The place of the first byte of `text` from `from` on that cannot always be
// copied into a quoted text as it stands: below 0x20, from 0x80 on, a double
// quote, a backslash, or DEL when `stopAtDel`; the size of `text` when there
// is none. Plain ASCII is passed over eight bytes at a time, the rest one
// table look-up a byte.
std::size_t FindSpecialByte(std::string_view text, std::size_t from, bool stopAtDel)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = from;
    if (!stopAtDel) {
        for (; i + 8 <= size; i += 8) {
            std::uint64_t block;
            std::memcpy(&block, bytes + i, 8);
            if (HoldsSpecialByte(block))
                break;
        }
    }
    for (; i < size; ++i) {
        if (kSpecial[bytes[i]] || (bytes[i] == 0x7f && stopAtDel))
            return i;
    }
    return size;
}

// The C1 control character (U+0080 to U+009F) whose UTF-8 sequence starts
// at `at`, or 0 when none does. A terminal may act on one as on ESC, so it
// is escaped like the controls below 0x20.
unsigned char C1ControlAt(std::string_view text, std::size_t at)
{
    if (at + 1 >= text.size() || static_cast<unsigned char>(text[at]) != 0xC2)
        return 0;
    const auto next = static_cast<unsigned char>(text[at + 1]);
    return next >= 0x80 && next <= 0x9F ? next : 0;
}

// Writes the JSON escape of a byte at `to` (six bytes at most) and returns
// the end of what it wrote: the short escapes for a double quote, a
// backslash, a line feed, a carriage return and a tab, \u00 and two hex
// digits for any other byte.
char* WriteJsonEscape(char* to, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const char* shortEscape = c == '"' ? "\\\""
        : c == '\\'                    ? "\\\\"
        : c == '\n'                    ? "\\n"
        : c == '\r'                    ? "\\r"
        : c == '\t'                    ? "\\t"
                                       : nullptr;
    if (shortEscape != nullptr) {
        std::memcpy(to, shortEscape, 2);
        return to + 2;
    }
    std::memcpy(to, "\\u00", 4);
    to[4] = kHex[c >> 4];
    to[5] = kHex[c & 15];
    return to + 6;
}

#if defined(__SSE2__)
// Whether any of the sixteen bytes of `block` is below 0x20, from 0x80 on
// (compared as signed, those are below 0x20 too), a double quote or a
// backslash.
bool HoldsSpecialByte(__m128i block)
{
    const __m128i special = _mm_or_si128(_mm_cmplt_epi8(block, _mm_set1_epi8(0x20)),
        _mm_or_si128(
            _mm_cmpeq_epi8(block, _mm_set1_epi8('"')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))));
    return _mm_movemask_epi8(special) != 0;
}

// Copies `text` to `to` when it holds no byte that FindSpecialByte stops at
// (most fields are plain ASCII throughout), testing sixteen bytes at a time,
// or all of a short text at once, and never loading a byte outside it;
// returns false, having written part of it or none, when it holds one.
bool CopyPlainText(char* to, std::string_view text)
{
    const char* const from = text.data();
    const std::size_t size = text.size();
    if (size == 0)
        return true;
    if (size < 4) {
        // The first, middle and last bytes cover a text of up to three.
        const char first = from[0], middle = from[size / 2], last = from[size - 1];
        const auto bytes = int(std::uint32_t(static_cast<unsigned char>(first))
            | std::uint32_t(static_cast<unsigned char>(middle)) << 8
            | std::uint32_t(static_cast<unsigned char>(last)) << 16
            | std::uint32_t(static_cast<unsigned char>(first)) << 24);
        if (HoldsSpecialByte(_mm_set1_epi32(bytes)))
            return false;
        to[0] = first;
        to[size / 2] = middle;
        to[size - 1] = last;
        return true;
    }
    if (size < 16) {
        // The first half and the last, which may overlap: eight bytes each
        // from eight on, four each below.
        std::uint64_t head, tail;
        if (size < 8) {
            std::uint32_t head4, tail4;
            std::memcpy(&head4, from, 4);
            std::memcpy(&tail4, from + size - 4, 4);
            head = tail = std::uint64_t(head4) | std::uint64_t(tail4) << 32;
        } else {
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + size - 8, 8);
        }
        if (HoldsSpecialByte(_mm_set_epi64x(std::int64_t(tail), std::int64_t(head))))
            return false;
        if (size < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + size - 4, from + size - 4, 4);
        } else {
            std::memcpy(to, &head, 8);
            std::memcpy(to + size - 8, &tail, 8);
        }
        return true;
    }
    // Whole blocks, then the last sixteen bytes, which may overlap the last
    // block.
    __m128i block;
    for (std::size_t i = 0; i + 16 <= size; i += 16) {
        block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (HoldsSpecialByte(block))
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), block);
    }
    block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size - 16));
    if (HoldsSpecialByte(block))
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 16), block);
    return true;
}
#else
// Copies `text` to `to` when it holds no byte that FindSpecialByte stops at
// (most fields are plain ASCII throughout), testing eight bytes at a time as
// it copies them; returns false, having written part of it or none, when it
// holds one.
bool CopyPlainText(char* to, std::string_view text)
{
    const char* const from = text.data();
    const std::size_t size = text.size();
    if (size < 4) {
        for (std::size_t i = 0; i < size; ++i) {
            if (kSpecial[static_cast<unsigned char>(from[i])])
                return false;
            to[i] = from[i];
        }
        return true;
    }
    if (size < 8) {
        // The first four bytes and the last four, which may overlap.
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        if (HoldsSpecialByte(std::uint64_t(head) | (std::uint64_t(tail) << 32)))
            return false;
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
        return true;
    }
    // Whole blocks, then the last eight bytes, which may overlap the last
    // block.
    std::uint64_t block;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::memcpy(&block, from + i, 8);
        if (HoldsSpecialByte(block))
            return false;
        std::memcpy(to + i, &block, 8);
    }
    std::memcpy(&block, from + size - 8, 8);
    if (HoldsSpecialByte(block))
        return false;
    std::memcpy(to + size - 8, &block, 8);
    return true;
}
#endif

// The rest of a JSON string, from its first byte to its closing quote, for
// a text that holds bytes to escape or to look at: written at `to`, which
// has room for LongestJsonString(text) bytes, the end of what was written
// returned. Control characters, double quotes and backslashes are escaped,
// and DEL too when `escapeDel`. With `asBytes`, every byte from 0x80 on is
// escaped as the 8-bit character of the same number; otherwise well-formed
// UTF-8 stands as it is, its C1 controls escaped, and each other byte from
// 0x80 on becomes U+FFFD.
char* WriteEscapedJsonString(char* to, std::string_view text, bool escapeDel, bool asBytes)
{
    const std::size_t size = text.size();
    std::size_t plain = 0;
    std::size_t i = 0;
    const auto copyPlain = [&](std::size_t end) {
        // An empty text may have no bytes at all to point to.
        if (end > plain)
            std::memcpy(to, text.data() + plain, end - plain);
        to += end - plain;
    };
    while ((i = FindSpecialByte(text, i, escapeDel)) < size) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 || asBytes) {
            copyPlain(i);
            to = WriteJsonEscape(to, c);
            plain = ++i;
            continue;
        }
        if (const unsigned char control = C1ControlAt(text, i)) {
            copyPlain(i);
            to = WriteJsonEscape(to, control);
            plain = i += 2;
            continue;
        }
        if (const std::size_t length = Utf8CharLength(text, i); length != 0) {
            i += length;
            continue;
        }
        copyPlain(i);
        std::memcpy(to, "\\ufffd", 6);
        to += 6;
        plain = ++i;
    }
    copyPlain(size);
    *to++ = '"';
    return to;
}

// WriteEscapedJsonString as WriteJsonString needs it, out of line and with
// WriteJsonString's own arguments, so that the plain text most fields are
// costs nothing for it.
[[gnu::noinline]] char* WriteEscapedUtf8JsonString(char* to, std::string_view text)
{
    return WriteEscapedJsonString(to, text, false, false);
}

} // namespace

char* WriteJsonString(char* to, std::string_view text)
{
    *to++ = '"';
    if (!CopyPlainText(to, text))
        return WriteEscapedUtf8JsonString(to, text);
    to += text.size();
    *to++ = '"';
    return to;
}

void AppendJsonString(std::string& out, std::string_view text, JsonBytes bytes)
{
    const std::size_t start = out.size();
    out.resize(start + LongestJsonString(text));
    char* end = out.data() + start;
    if (bytes == JsonBytes::kReplaceInvalid) {
        end = WriteJsonString(end, text);
    } else {
        // A text that is not UTF-8 throughout goes out byte by byte.
        *end++ = '"';
        end = WriteEscapedJsonString(end, text, true, !IsUtf8(text));
    }
    out.resize(std::size_t(end - out.data()));
}

void AppendCQuoted(std::string& out, std::string_view text)
{
    // Backslashes and quotes are escaped here; everything else that cannot
    // be shown as it stands is escaped as in every message.
    out += '"';
    std::size_t plain = 0;
    std::size_t backslash = text.find('\\');
    std::size_t quote = text.find('"');
    for (std::size_t at; (at = std::min(backslash, quote)) != std::string_view::npos;) {
        AppendPrintable(out, text.substr(plain, at - plain));
        out += '\\';
        out += text[at];
        plain = at + 1;
        if (at == backslash)
            backslash = text.find('\\', plain);
        else
            quote = text.find('"', plain);
    }
    AppendPrintable(out, text.substr(plain));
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
