// Tests on every byte of a text, eight bytes at a time: the rules on a field's
// bytes look at short texts, most of which pass, so they test whole blocks and
// look at single bytes only where a block fails. Short texts are compared in
// blocks as well.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Nonzero when a byte of `block` is below `n` (n at most 0x80).
inline constexpr std::uint64_t AnyByteBelow(std::uint64_t block, std::uint64_t n)
{
    return (block - kEveryByte * n) & ~block & kHighBits;
}

// Nonzero when a byte of `block` is `byte`.
inline constexpr std::uint64_t AnyByteIs(std::uint64_t block, unsigned char byte)
{
    return AnyByteBelow(block ^ (kEveryByte * byte), 1);
}

// Whether `passes` holds for each block of eight bytes taken from `text` so
// that every byte is in one: a text of eight or more in blocks that may
// overlap, a shorter one repeating its bytes to fill one. Only the text's own
// bytes are read, so the answer is exact for any test that passes a block
// exactly when it would pass each of its bytes alone. True for the empty text.
template <class BlockTest> bool EveryBlockPasses(std::string_view text, const BlockTest& passes)
{
    const char* p = text.data();
    const std::size_t size = text.size();
    const auto load = [](const char* at, auto word) {
        std::memcpy(&word, at, sizeof word);
        return std::uint64_t(word);
    };
    if (size >= 8) {
        for (std::size_t i = 0; i + 8 < size; i += 8) {
            if (!passes(load(p + i, std::uint64_t())))
                return false;
        }
        return passes(load(p + size - 8, std::uint64_t()));
    }
    if (size >= 4)
        return passes(load(p, std::uint32_t()) | load(p + size - 4, std::uint32_t()) << 32);
    if (size >= 2) {
        const std::uint64_t half
            = load(p, std::uint16_t()) | load(p + size - 2, std::uint16_t()) << 16;
        return passes(half | half << 32);
    }
    return size == 0 || passes(kEveryByte * static_cast<unsigned char>(p[0]));
}

// Whether `a` and `b` are the same text. Short texts, such as the keys of an
// input, are compared in two loads from each (which may overlap) rather than
// by a call.
inline bool SameText(std::string_view a, std::string_view b)
{
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    if (size > 16)
        return a == b;
    const auto same = [&](std::size_t at, auto word) {
        decltype(word) other;
        std::memcpy(&word, a.data() + at, sizeof word);
        std::memcpy(&other, b.data() + at, sizeof word);
        return word == other;
    };
    if (size >= 8)
        return same(0, std::uint64_t()) && same(size - 8, std::uint64_t());
    if (size >= 4)
        return same(0, std::uint32_t()) && same(size - 4, std::uint32_t());
    if (size >= 2)
        return same(0, std::uint16_t()) && same(size - 2, std::uint16_t());
    return size == 0 || a[0] == b[0];
}
