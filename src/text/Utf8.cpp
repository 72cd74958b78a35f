// The UTF-8 test, with plain ASCII passed over eight bytes at a time: most
// text the program reads is ASCII.
#include "text/Utf8.h"

#include <cstdint>
#include <cstring>

std::size_t Utf8CharLength(std::string_view text, std::size_t at)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const unsigned char c = bytes[at];
    if (c < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0; // no overlong forms
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > size || bytes[at + 1] < low || bytes[at + 1] > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (bytes[at + k] < 0x80 || bytes[at + k] > 0xBF)
            return 0;
    }
    return length;
}

std::size_t FindInvalidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    while (i < size) {
        // Plain ASCII 32 bytes, then eight bytes at a time.
        while (i + 32 <= size) {
            std::uint64_t blocks[4];
            std::memcpy(blocks, bytes + i, 32);
            if (((blocks[0] | blocks[1] | blocks[2] | blocks[3]) & kHigh) != 0)
                break;
            i += 32;
        }
        if (i == size)
            break;
        if (i + 8 <= size) {
            std::uint64_t block;
            std::memcpy(&block, bytes + i, 8);
            if ((block & kHigh) == 0) {
                i += 8;
                continue;
            }
        } else if (size >= 8) {
            // Fewer than eight bytes are left, and i stands at the start of
            // a character: when the last eight bytes are ASCII, so are they.
            std::uint64_t block;
            std::memcpy(&block, bytes + size - 8, 8);
            if ((block & kHigh) == 0)
                return std::string_view::npos;
        }
        const std::size_t length = Utf8CharLength(text, i);
        if (length == 0)
            return i;
        i += length;
    }
    return std::string_view::npos;
}
