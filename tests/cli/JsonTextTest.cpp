// JSON strings for the command line's outputs: escapes, and bytes that are
// not UTF-8 turned into U+FFFD, wherever they stand in the text.
#include "cli/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Json(const std::string& text, JsonBytes bytes = JsonBytes::kReplaceInvalid)
{
    std::string out;
    AppendJsonString(out, text, bytes);
    return out;
}

TEST(JsonString, EscapesAndReplacesBadBytes)
{
    const struct {
        std::string text, json;
    } cases[] = {
        { "", "\"\"" },
        { "plain text of some length", "\"plain text of some length\"" },
        { "a\"b\\c", "\"a\\\"b\\\\c\"" },
        { "tab\there\r\n", "\"tab\\there\\r\\n\"" },
        { "\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\"" },
        // Well-formed UTF-8 of two, three and four bytes stands as it is,
        // also where it straddles eight bytes.
        { "caf\xc3\xa9 1234\xe2\x82\xac \xf0\x9f\x98\x80",
            "\"caf\xc3\xa9 1234\xe2\x82\xac \xf0\x9f\x98\x80\"" },
        { "ab\xff", "\"ab\\ufffd\"" },
        // A cut sequence: each byte of it is replaced.
        { "\xc3", "\"\\ufffd\"" },
        // U+00A0 and up stand; U+0080 to U+009F are controls and escaped.
        { "\xc2\xa0\xc2\x9f\xc2\x80", "\"\xc2\xa0\\u009f\\u0080\"" },
        { "x\xe2\x82", "\"x\\ufffd\\ufffd\"" },
        // An overlong form, a surrogate, a code point above U+10FFFF.
        { "\xc0\xaf", "\"\\ufffd\\ufffd\"" },
        { "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\"" },
        { "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\"" },
        { "abcdefghij\xffklmnopqrstu\"", "\"abcdefghij\\ufffdklmnopqrstu\\\"\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json(c.text), c.json) << c.text;
}

// Plain text is passed over several bytes at a time: a byte that needs an
// escape is found at every offset.
TEST(JsonString, FindsEscapesAtEveryOffset)
{
    const struct {
        std::string byte, escaped;
        JsonBytes bytes = JsonBytes::kReplaceInvalid;
    } specials[] = { { "\"", "\\\"" }, { "\\", "\\\\" }, { "\x01", "\\u0001" },
        { "\x1f", "\\u001f" }, { "\x80", "\\ufffd" }, { "\xff", "\\ufffd" },
        { "\x7f", "\\u007f", JsonBytes::kKeepBytes },
        // The C1 controls, which a terminal may act on as on ESC, are
        // escaped in both kinds of text.
        { "\xc2\x9b", "\\u009b" }, { "\xc2\x85", "\\u0085", JsonBytes::kKeepBytes },
        { "\xff", "\\u00ff", JsonBytes::kKeepBytes } };
    for (const auto& special : specials) {
        for (std::size_t at = 0; at <= 17; ++at) {
            const std::string before(at, 'a'), after(17 - at, 'b');
            EXPECT_EQ(Json(before + special.byte + after, special.bytes),
                '"' + before + special.escaped + after + '"')
                << "at " << at;
        }
    }
}

// Stored values are 8-bit text: one that is not UTF-8 throughout keeps every
// byte as the character of the same number, so none is lost; UTF-8 text
// stands as it is.
TEST(JsonString, KeepsTheBytesOfTextThatIsNotUtf8)
{
    const struct {
        std::string text, json;
    } cases[] = {
        { "caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\"" },
        // One stray byte makes the whole text 8-bit, the well-formed pair too.
        { "caf\xc3\xa9 \xe9", "\"caf\\u00c3\\u00a9 \\u00e9\"" },
        { "a\x7f\x01\n\"\\", "\"a\\u007f\\u0001\\n\\\"\\\\\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json(c.text, JsonBytes::kKeepBytes), c.json) << c.text;
}

// The listing's C-quoted texts: quotes and backslashes escaped, the rest
// made printable as in messages.
TEST(CQuotedText, EscapesControlsAndKeepsUtf8)
{
    const struct {
        std::string text, quoted;
    } cases[] = {
        { "", "\"\"" },
        { "two\nlines \"q\" back\\slash\ttab\r",
            "\"two\\nlines \\\"q\\\" back\\\\slash\\ttab\\r\"" },
        { "\x01\x1f\x7f end of a longer text", "\"\\x01\\x1f\\x7f end of a longer text\"" },
        { "caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\"" },
        // A stray byte is escaped alone; well-formed UTF-8 beside it stands,
        // and a C1 control is escaped.
        { "caf\xc3\xa9 \xe9", "\"caf\xc3\xa9 \\xe9\"" },
        { "a\xc2\x9b"
          "2J",
            "\"a\\xc2\\x9b2J\"" },
    };
    for (const auto& c : cases) {
        std::string out;
        AppendCQuoted(out, c.text);
        EXPECT_EQ(out, c.quoted) << c.text;
    }
}

} // namespace
