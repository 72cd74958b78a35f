// The hive file's text: what is written for each kind of value, that it reads
// back unchanged, and that damaged text is refused with its line.
#include "settings/HiveFormat.h"

#include "settings/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kKey = "HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32";

std::string Sz(const std::string& text)
{
    return text + std::string(1, '\0');
}

Hive OneValue(std::string name, std::uint32_t type, std::string data)
{
    Hive hive;
    hive.keys.push_back(HiveKey { kKey, { HiveValue { std::move(name), type, std::move(data) } } });
    return hive;
}

Hive ParseOk(const std::string& text)
{
    Result<Hive> hive = ParseHive(text, "system.reg");
    EXPECT_TRUE(hive) << FailureText(hive.failure());
    return hive ? std::move(hive).value() : Hive {};
}

std::string ErrorText(const Result<Hive>& hive)
{
    return hive ? std::string("(read)") : FailureText(hive.failure());
}

} // namespace

TEST(HiveFormat, WritesKeysAndValuesAsRegedit4Text)
{
    Hive hive;
    hive.keys.push_back(HiveKey { "HKEY_LOCAL_MACHINE\\Software", {} });
    hive.keys.push_back(HiveKey { kKey,
        { HiveValue { "Version", kRegSz, Sz("1.000") }, HiveValue { "", kRegSz, Sz("d") } } });
    EXPECT_EQ(FormatHive(hive),
        "REGEDIT4\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software]\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\n"
        "\"Version\"=\"1.000\"\n"
        "@=\"d\"\n"
        "\n");
}

TEST(HiveFormat, TextsWithSpecialCharactersStayOnOneLineAndReadBack)
{
    struct Case {
        std::string text;
        std::string line; // the value's line as written
    };
    const std::vector<Case> cases = {
        { "C:\\Program Files\\vendor\\", "\"V\"=\"C:\\\\Program Files\\\\vendor\\\\\"" },
        { "say \"hi\"", "\"V\"=\"say \\\"hi\\\"\"" },
        { "two\r\nlines\n", "\"V\"=\"two\\r\\nlines\\n\"" },
        { "\r", "\"V\"=\"\\r\"" },
        { "Grüße, 東京 €", "\"V\"=\"Grüße, 東京 €\"" },
        { "tab\there ; [x] @=", "\"V\"=\"tab\there ; [x] @=\"" },
        { "", "\"V\"=\"\"" },
        // Escapes back to back, and at both ends of long plain runs.
        { "\"\\\"", "\"V\"=\"\\\"\\\\\\\"\"" },
        { "\\" + std::string(40, 'x') + "\"" + std::string(40, 'y') + "\n",
            "\"V\"=\"\\\\" + std::string(40, 'x') + "\\\"" + std::string(40, 'y') + "\\n\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = FormatHive(OneValue("V", kRegSz, Sz(c.text)));
        EXPECT_EQ(text, "REGEDIT4\n\n[" + kKey + "]\n" + c.line + "\n\n");
        Hive back = ParseOk(text);
        ASSERT_EQ(back.keys.size(), 1u);
        ASSERT_EQ(back.keys[0].values.size(), 1u);
        EXPECT_EQ(back.keys[0].values[0].type, kRegSz);
        EXPECT_EQ(back.keys[0].values[0].data, Sz(c.text));
    }

    // Value names are escaped the same way.
    std::string name = "a\\b \"c\"\nd";
    Hive back = ParseOk(FormatHive(OneValue(name, kRegSz, Sz("x"))));
    EXPECT_EQ(back.keys.at(0).values.at(0).name, name);
}

TEST(HiveFormat, OtherTypesRoundTripAsDwordAndHex)
{
    struct Case {
        std::uint32_t type;
        std::string data;
        std::string written;
    };
    const std::vector<Case> cases = {
        { kRegDword, std::string("\x61\x62\x63\x00", 4), "dword:00636261" },
        { kRegDword, std::string("\xff\xff\xff\xff", 4), "dword:ffffffff" },
        { kRegDword, std::string("\x01\x02", 2), "hex(4):01,02" },
        { kRegBinary, std::string("\x00\xff\x10", 3), "hex:00,ff,10" },
        { kRegBinary, "", "hex:" },
        { 7, std::string("a\0\0", 3), "hex(7):61,00,00" },
        { 0x2a, "z", "hex(2a):7a" },
        // Strings that a quoted text cannot carry exactly keep their bytes.
        { kRegSz, std::string("\xff\xfe\x00", 3), "hex(1):ff,fe,00" },
        { kRegSz, "no nul", "hex(1):6e,6f,20,6e,75,6c" },
        { kRegSz, std::string("a\0b\0", 4), "hex(1):61,00,62,00" },
        { kRegSz, "", "hex(1):" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        std::string text = FormatHive(OneValue("V", c.type, c.data));
        EXPECT_NE(text.find("\n\"V\"=" + c.written + "\n"), std::string::npos) << text;
        Hive back = ParseOk(text);
        const HiveValue& value = back.keys.at(0).values.at(0);
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.data, c.data);
    }
}

TEST(HiveFormat, ReadsWhatTheRegistryEditorWrites)
{
    // CR LF line ends, a byte order mark, a default value, a byte list run on
    // over continued lines, a key given twice in another letter case, and a
    // value given twice (the later one wins).
    Hive hive = ParseOk("\xEF\xBB\xBFREGEDIT4\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n"
                        "@=\"default\"\r\n"
                        "\"Bytes\"=hex:01,02,\\\r\n"
                        "  03,04\r\n"
                        "\r\n"
                        "[hkey_local_machine\\SOFTWARE\\a]\r\n"
                        "\"Bytes\"=hex(3):05\r\n"
                        "\"Name\"=\"x\"   \r\n");
    ASSERT_EQ(hive.keys.size(), 1u);
    const HiveKey& key = hive.keys[0];
    ASSERT_EQ(key.values.size(), 3u);
    EXPECT_EQ(key.values[0].name, "");
    EXPECT_EQ(key.values[0].data, Sz("default"));
    EXPECT_EQ(key.values[1].name, "Bytes");
    EXPECT_EQ(key.values[1].data, "\x05");
    EXPECT_EQ(key.values[2].data, Sz("x"));
}

TEST(HiveFormat, DamagedTextIsRefusedNamingFileAndLine)
{
    const std::string head = "REGEDIT4\n\n[" + kKey + "]\n"; // the key is line 3
    struct Case {
        std::string text;
        int line;
        std::string what;
    };
    const std::vector<Case> cases = {
        { "", 1, "not REGEDIT4" },
        { "REGEDIT5\n\n", 1, "not REGEDIT4" },
        { "Windows Registry Editor Version 5.00\n", 1, "not REGEDIT4" },
        { head + "\"Version\"=\"1.0", 4, "closing quote" },
        { head + "\"Version\"=\"1.0\\", 4, "closing quote" },
        { head + "\"Vers", 4, "closing quote" },
        { head + "\"a\"=\"b\"\n\"c\"=hex:01,\\\n", 5, "ends with the file" },
        { "REGEDIT4\n\n\"a\"=\"b\"\n", 3, "before the first key" },
        { head + "\"a\"=\"b\\q\"\n", 4, "unknown escape" },
        { head + "\"a\"=\"b\"x\n", 4, "after the closing quote" },
        { head + "\"a\" \"b\"\n", 4, "without \"=\"" },
        { head + "hello\n", 4, "neither a key, a value nor a comment" },
        { head + "\"a\"=dword:123\n", 4, "eight hex digits" },
        { head + "\"a\"=hex:1,2\n", 4, "pairs of hex digits" },
        { head + "\"a\"=hex:01,,02\n", 4, "pairs of hex digits" },
        { head + "\"a\"=hex(z):01\n", 4, "hex(N)" },
        { head + "\"a\"=--\n", 4, "neither a quoted text" },
        { head + "[HKEY_LOCAL_MACHINE\\\\Software]\n", 4, "key line" },
        { head + "[-HKEY_LOCAL_MACHINE\\Software]\n", 4, "key line" },
        { head + "[HKEY_LOCAL_MACHINE\\Software\n", 4, "key line" },
        { head + "\"a\"=\"caf\xe9\"\n", 4, "not UTF-8" },
        { head + "\"a\"=\"\xc0\xaf\"\n", 4, "not UTF-8" }, // an overlong slash
        { head + "\"a\"=\"b\rc\"\n", 4, "carriage return" },
        { head + "\"a\"=\"b\"\r\r\n", 4, "carriage return" },
        { head + "\"a\"=\"b\"\n\"c\"=\"\xe2\x82\"\n", 5, "not UTF-8" }, // a cut sequence
        { head + std::string("\"a\"=\"b\0c\"\n", 10), 4, "NUL" },
        { std::string("\x7f"
                      "ELF\x02\x01\x01\0\0\0",
              10),
            1, "NUL" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<Hive> hive = ParseHive(c.text, "/home/u/system.reg");
        ASSERT_FALSE(hive);
        EXPECT_EQ(hive.failure().file, "/home/u/system.reg");
        EXPECT_EQ(hive.failure().line, std::size_t(c.line));
        const std::string text = FailureText(hive.failure());
        EXPECT_EQ(text.rfind("/home/u/system.reg:" + std::to_string(c.line) + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.what), std::string::npos) << text;
    }
}

// Each line as registry editors import it: what they take is read to the
// same value, and what they drop, or might read otherwise, is refused with
// the line it is on. The key line is line 3.
TEST(HiveFormat, ReadsEachLineAsRegistryEditorsImportIt)
{
    struct Case {
        std::string lines; // after the key line
        std::vector<HiveValue> values; // the key's values, when the text is taken
        std::string error; // the whole message, when it is refused
    };
    const auto sz = [](const char* name, const char* text) {
        return HiveValue { name, kRegSz, Sz(text) };
    };
    const auto bytes = [](const char* name, std::string data) {
        return HiveValue { name, kRegBinary, std::move(data) };
    };
    const std::vector<Case> cases = {
        // Comment lines, anywhere between other lines.
        { "; saved by hand\n\"a\"=\"b\"\n;\"c\"=\"d\"\n", { sz("a", "b") }, "" },
        // Blanks on either side of the equals sign, of any data.
        { "\"a\" = \"b\"\n\"c\"\t=\t\"d\"\n@ =\"e\"\n\"n\"= dword:0000002a\n\"h\" =hex:01\n",
            { sz("a", "b"), sz("c", "d"), sz("", "e"),
                HiveValue { "n", kRegDword, std::string("\x2a\0\0\0", 4) }, bytes("h", "\x01") },
            "" },
        // A comma after the last byte.
        { "\"h\"=hex:01,02,\n\"m\"=hex(7):61,00,\n",
            { bytes("h", "\x01\x02"), HiveValue { "m", 7, std::string("a\0", 2) } }, "" },
        // CR LF line ends, in a byte list run on over lines too.
        { "\"a\"=\"b\"\r\n\"h\"=hex:01,\\\r\n  02\r\n", { sz("a", "b"), bytes("h", "\x01\x02") },
            "" },
        // Continued right after a comma, or before the first byte.
        { "\"h\"=hex:01,\\\n  02,03,\\\n\t04\n\"e\"=hex:\\\n  05\n",
            { bytes("h", "\x01\x02\x03\x04"), bytes("e", "\x05") }, "" },
        // A removed value: the earlier line of its name, in any letter case,
        // no longer counts; a later one brings it back in its place.
        { "\"a\"=\"1\"\n\"b\"=\"2\"\n\"A\"=-\n", { sz("b", "2") }, "" },
        { "\"a\"=\"1\"\n\"b\"=\"2\"\n\"a\" = -\n\"a\"=\"3\"\n", { sz("a", "3"), sz("b", "2") },
            "" },
        { "@=\"d\"\n@=-\n\"gone\"=-\n", {}, "" },
        // A byte or its comma split by the continuation.
        { "\"h\"=hex:01,0\\\n  2\n", {},
            "system.reg:4: a byte list continued with \\ inside a byte or before its comma" },
        { "\"h\"=hex:01,02\\\n  ,03\n", {},
            "system.reg:4: a byte list continued with \\ inside a byte or before its comma" },
        { "\"h\"=hex:01,\\\n  ,02\n", {},
            "system.reg:5: a continued byte list whose next line does not start with a byte" },
        // A line holding only a backslash, a blank line or a comment where the
        // list goes on.
        { "\"h\"=hex:01,\\\n\\\n  02\n", {},
            "system.reg:5: a continued byte list whose next line does not start with a byte" },
        { "\"h\"=hex:01,\\\n\n  02\n", {},
            "system.reg:5: a continued byte list whose next line does not start with a byte" },
        { "\"h\"=hex:01,\\\n; c\n  02\n", {},
            "system.reg:5: a continued byte list whose next line does not start with a byte" },
        { "\"a\"=\"b\"\n\\\n", {},
            "system.reg:5: a line that is neither a key, a value nor a comment" },
        { "\"h\"=hex:01,\\\n  02,0g\n", {},
            "system.reg:5: a byte list that is not pairs of hex digits separated by commas" },
        // Forms some editors take and others may not: refused rather than
        // read one way or another.
        { "# hash comment\n", {},
            "system.reg:4: a line that is neither a key, a value nor a comment" },
        { "  ; indented\n", {},
            "system.reg:4: a line that is neither a key, a value nor a comment" },
        { "\"a\"=\"b\" ; c\n", {}, "system.reg:4: something after the closing quote of a text" },
        { "\"h\"=hex:01, 02\n", {},
            "system.reg:4: a byte list that is not pairs of hex digits separated by commas" },
        { "\"h\"=hex:,\n", {},
            "system.reg:4: a byte list that is not pairs of hex digits separated by commas" },
        { "\"h\"=hex:01, \\\n  02\n", {},
            "system.reg:4: a byte list continued with \\ inside a byte or before its comma" },
        { "\"n\"=dword:6978\n", {}, "system.reg:4: a dword that is not eight hex digits" },
        { "\"a\"=- x\n", {},
            "system.reg:4: a value that is neither a quoted text, dword:, hex: nor - (a removal)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const Result<Hive> hive = ParseHive("REGEDIT4\n\n[" + kKey + "]\n" + c.lines, "system.reg");
        if (!c.error.empty()) {
            EXPECT_EQ(ErrorText(hive), c.error);
            continue;
        }
        ASSERT_TRUE(hive) << FailureText(hive.failure());
        ASSERT_EQ(hive->keys.size(), 1u);
        const std::vector<HiveValue>& values = hive->keys[0].values;
        ASSERT_EQ(values.size(), c.values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i].name, c.values[i].name) << i;
            EXPECT_EQ(values[i].type, c.values[i].type) << i;
            EXPECT_EQ(values[i].data, c.values[i].data) << i;
        }
        // What is read is written back in the writer's own form, and reads
        // back the same.
        const Hive again = ParseOk(FormatHive(*hive));
        EXPECT_EQ(FormatHive(again), FormatHive(*hive));
    }
}

// A value given again in another letter case takes the place of the first,
// however many values stand between them; the index finds every one.
TEST(HiveFormat, RepeatedValuesAmongManyKeepTheirPlace)
{
    std::string text = "REGEDIT4\n\n[" + kKey + "]\n";
    for (int i = 0; i < 300; ++i)
        text += "\"Value " + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    text += "\"VALUE 7\"=\"seven\"\n\"value 299\"=dword:00000001\n";
    text += "\"Value 300\"=\"last\"\r"; // the last line ends without a line feed

    const Hive hive = ParseOk(text);
    ASSERT_EQ(hive.keys.size(), 1u);
    const HiveKey& key = hive.keys[0];
    ASSERT_EQ(key.values.size(), 301u);
    EXPECT_EQ(key.values[7].name, "Value 7");
    EXPECT_EQ(key.values[7].data, Sz("seven"));
    EXPECT_EQ(key.values[299].type, kRegDword);
    EXPECT_EQ(key.values[300].data, Sz("last"));
    const CHiveIndex index(hive);
    for (const HiveValue& value : key.values) {
        std::string lowered = value.name;
        for (char& c : lowered)
            c = ToAsciiLower(c);
        EXPECT_EQ(index.FindValue(key, lowered), &value) << value.name;
    }
    EXPECT_EQ(index.FindValue(key, "Value 301"), nullptr);
}

// The plain lookups and the hashed index of a parsed hive answer alike.
TEST(HiveFormat, KeysExistThroughTheKeysBelowThem)
{
    const Hive hive
        = ParseOk("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.]\n"
                  "\"Version\"=\"2\"\n\n[HKEY_LOCAL_MACHINE\\Other]\n\"Version\"=\"9\"\n");
    const CHiveIndex index(hive);
    const std::pair<const char*, bool> cases[] = {
        { "HKEY_LOCAL_MACHINE", true },
        { "HKEY_LOCAL_MACHINE\\Software", true },
        { "hkey_local_machine\\software\\harwick software inc.", true },
        { "HKEY_LOCAL_MACHINE\\Soft", false },
        { "HKEY_LOCAL_MACHINE\\Software\\Harwick", false },
        { "HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\P", false },
    };
    for (const auto& [path, exists] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(HiveKeyExists(hive, path), exists);
        EXPECT_EQ(index.KeyExists(path), exists);
    }
    EXPECT_EQ(FindHiveKey(hive, "HKEY_LOCAL_MACHINE\\Software"), nullptr);
    EXPECT_EQ(index.FindKey("HKEY_LOCAL_MACHINE\\Software"), nullptr);

    // Each key finds its own value, by name in any letter case.
    const HiveKey* program = index.FindKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Harwick Software Inc.");
    const HiveKey* other = index.FindKey("hkey_local_machine\\other");
    ASSERT_NE(program, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(index.FindValue(*program, "VERSION"), nullptr);
    EXPECT_EQ(index.FindValue(*program, "VERSION")->data, std::string("2\0", 2));
    EXPECT_EQ(index.FindValue(*other, "version")->data, std::string("9\0", 2));
    EXPECT_EQ(index.FindValue(*other, "Versio"), nullptr);
}
