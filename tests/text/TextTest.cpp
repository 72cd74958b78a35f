// UTF-8, tests on a text's bytes in blocks, and the printable form of texts
// from outside the program.
#include "text/ByteBlocks.h"
#include "text/Printable.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, RefusesMalformedSequences)
{
    EXPECT_TRUE(IsUtf8("plain, Grüße, 東京, \xF0\x9F\x98\x80"));
    for (const char* bad : { "\x80", "\xC3", "\xE2\x82", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80",
             "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80" }) {
        SCOPED_TRACE(::testing::PrintToString(std::string(bad)));
        EXPECT_FALSE(IsUtf8(bad));
    }
}

// The scan reads whole blocks at a time; on a buffer that ends exactly where
// a block does it must stop at the end, not read the byte after it. Each text
// lives in a heap buffer of its own size, so that AddressSanitizer sees any
// read past it.
TEST(Utf8, ScanStaysInsideTheText)
{
    for (std::size_t size = 0; size <= 72; ++size) {
        std::vector<char> ascii(size, 'a');
        EXPECT_EQ(
            FindInvalidUtf8(std::string_view(ascii.data(), ascii.size())), std::string_view::npos)
            << size << " bytes";
        if (size == 0)
            continue;
        std::vector<char> badLast(size, 'a');
        badLast.back() = char(0xFF);
        EXPECT_EQ(FindInvalidUtf8(std::string_view(badLast.data(), badLast.size())), size - 1)
            << size << " bytes";
        std::vector<char> cutShort(size, 'a');
        cutShort.back() = char(0xC3); // the first byte of a two-byte form, and no second
        EXPECT_EQ(FindInvalidUtf8(std::string_view(cutShort.data(), cutShort.size())), size - 1)
            << size << " bytes";
    }
}

// Blocks of a short text repeat its bytes and those of a longer one overlap:
// every byte must still fall in some block, and no byte outside the text be
// read (each text has a heap buffer of its own size for AddressSanitizer).
TEST(ByteBlocks, EveryBlockPassesLooksAtEveryByte)
{
    const auto noX = [](std::uint64_t block) { return AnyByteIs(block, 'X') == 0; };
    for (std::size_t size = 0; size <= 40; ++size) {
        const std::vector<char> clean(size, 'a');
        EXPECT_TRUE(EveryBlockPasses(std::string_view(clean.data(), clean.size()), noX))
            << size << " bytes";
        for (std::size_t at = 0; at < size; ++at) {
            std::vector<char> marked(size, 'a');
            marked[at] = 'X';
            EXPECT_FALSE(EveryBlockPasses(std::string_view(marked.data(), marked.size()), noX))
                << size << " bytes, X at " << at;
        }
    }
}

TEST(ByteBlocks, SameTextComparesEveryByte)
{
    for (std::size_t size = 0; size <= 40; ++size) {
        const std::vector<char> a(size, 'a');
        const std::vector<char> b(size, 'a');
        const std::string_view textA(a.data(), a.size());
        EXPECT_TRUE(SameText(textA, std::string_view(b.data(), b.size()))) << size << " bytes";
        for (std::size_t at = 0; at < size; ++at) {
            std::vector<char> other(size, 'a');
            other[at] = 'b';
            EXPECT_FALSE(SameText(textA, std::string_view(other.data(), other.size())))
                << size << " bytes, differing at " << at;
        }
        EXPECT_FALSE(SameText(textA, std::string(size + 1, 'a'))) << size << " bytes";
    }
}

TEST(ByteBlocks, AnyByteBelowIsExactAtTheLimit)
{
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        const std::uint64_t block = 0x4141414141414141ull ^ (std::uint64_t(byte ^ 0x41) << 24);
        EXPECT_EQ(AnyByteBelow(block, 0x21) != 0, byte < 0x21) << byte;
        EXPECT_EQ(AnyByteIs(block, 0x7F) != 0, byte == 0x7F) << byte;
    }
}

struct PrintableCase {
    std::string text;
    std::string printed;
};

TEST(Printable, EscapesWhatCouldDriveATerminal)
{
    const PrintableCase cases[] = {
        { "plain text, Grüße, 東京", "plain text, Grüße, 東京" },
        { "", "" },
        // A title change and a screen clear, as a crafted date would hold them.
        { "1-jan-\x1b]0;owned\x07\x1b[2J", "1-jan-\\x1b]0;owned\\x07\\x1b[2J" },
        { "a\rb\nc\td", "a\\rb\\nc\\td" },
        { std::string("nul\0here", 8), "nul\\x00here" },
        { "del\x7f", "del\\x7f" },
        // C1 controls (CSI is U+009B), written as their two UTF-8 bytes.
        { "x\xC2\x9B"
          "2J",
            "x\\xc2\\x9b2J" },
        { "\xC2\xA0nbsp", "\xC2\xA0nbsp" },
        // Bytes that are no UTF-8 stand as themselves, one escape each.
        { "\xff\xfe ok \xC3", "\\xff\\xfe ok \\xc3" },
        { "\xE2\x82", "\\xe2\\x82" },
        // A backslash is left alone: paths and escapes a user wrote stay readable.
        { "C:\\dir\\x", "C:\\dir\\x" },
        // Long plain runs are passed over in blocks; the escape after them is found.
        { std::string(40, 'a') + "\x1b", std::string(40, 'a') + "\\x1b" },
    };
    for (const PrintableCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(Printable(c.text), c.printed);
        EXPECT_EQ(Quote(c.text), "\"" + c.printed + "\"");
    }
}

} // namespace
