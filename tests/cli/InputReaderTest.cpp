// The CSV and JSON Lines readers of `make --input`: which entries each input
// gives, on which line, or the exact message with its place; and `make`
// around them: inputs without entries, dates in ISO form, the delimiter, and
// messages that print nothing from the input raw.
#include "cli/CsvReader.h"
#include "cli/JsonLinesReader.h"
#include "entry/EntryFields.h"
#include "support/FileBytes.h"
#include "support/RunPellamCli.h"
#include "support/TempDir.h"
#include "text/Printable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

using namespace std::literals;

// The fields an entry gives, as "key=value" in the table's order, values
// made printable.
std::string Fields(const EntryInput& entry)
{
    std::string out;
    for (const EntryFieldRow& row : kEntryFieldTable) {
        std::optional<std::string> value;
        if (row.text && entry.*row.text)
            value = std::string(*(entry.*row.text));
        else if (row.input == FieldInput::kType && entry.type)
            value = std::to_string(int(*entry.type));
        else if (row.input == FieldInput::kSharing && entry.sharingChoice)
            value = std::to_string(*entry.sharingChoice);
        if (value)
            out += ' ' + std::string(row.key) + '=' + Printable(*value);
    }
    if (entry.permanent)
        out += " permanent";
    return out;
}

// Everything `reader` gives: a line per entry, "PLACE: fields", and at a
// failure a last line "! MESSAGE [bad input]" or "! MESSAGE [refused]".
std::string ReadAll(IEntryReader& reader)
{
    std::string out;
    EntryInput entry;
    for (;;) {
        const Result<bool> next = reader.Next(entry);
        if (!next) {
            const bool badInput = next.failure().kind == FailureKind::kBadInput;
            return out + "! " + FailureText(next.failure())
                + (badInput ? " [bad input]" : " [refused]");
        }
        if (!*next)
            return out;
        out += reader.Where() + ':' + Fields(entry) + '\n';
    }
}

struct ReadCase {
    const char* name;
    std::string_view input;
    std::string read; // what ReadAll gives
    std::optional<char> delimiter = std::nullopt;
};

std::string CaseName(const ::testing::TestParamInfo<ReadCase>& info)
{
    return info.param.name;
}

class CsvRead : public ::testing::TestWithParam<ReadCase> { };

// The entries of each input are those that Python's csv module reads from it
// (with the same delimiter), or the input is refused.
TEST_P(CsvRead, GivesTheEntriesOfEveryRowOrRefusesWithThePlace)
{
    CCsvReader reader(GetParam().input, "in.csv", GetParam().delimiter);
    EXPECT_EQ(ReadAll(reader), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, CsvRead,
    ::testing::Values(ReadCase { "Lf", "feature,type\ndraw,demo\nrender,1\n",
                          "in.csv:2: feature=draw type=0\nin.csv:3: feature=render type=1\n" },
        ReadCase { "CrLf", "feature,type\r\ndraw,demo\r\nrender,1\r\n",
            "in.csv:2: feature=draw type=0\nin.csv:3: feature=render type=1\n" },
        ReadCase { "LoneCrOnly", "feature,type\rdraw,demo\rrender,1\r",
            "in.csv:2: feature=draw type=0\nin.csv:3: feature=render type=1\n" },
        // Once lost: the row after a lone CR was taken as cells of the one before.
        ReadCase { "LoneCrBetweenLfRows", "feature,type\ndraw,demo\rrender,1\n",
            "in.csv:2: feature=draw type=0\nin.csv:3: feature=render type=1\n" },
        ReadCase {
            "CrThenCrLf", "feature\r\ra\r\r\nb", "in.csv:3: feature=a\nin.csv:5: feature=b\n" },
        ReadCase { "BlankLinesOfEachKind", "\n\r\nfeature\n\r\r\n\na\n", "in.csv:7: feature=a\n" },
        ReadCase { "NoLineEndAtTheEnd", "feature\na", "in.csv:2: feature=a\n" },
        // Line breaks inside quotes belong to the cell, and the rows after
        // them keep their own lines.
        ReadCase { "QuotedLineBreaksOfEachKind",
            "feature,vendorInfo\na,\"1\r2\"\nb,\"3\r\n4\n5\"\nc,6\n",
            "in.csv:2: feature=a vendorInfo=1\\r2\n"
            "in.csv:4: feature=b vendorInfo=3\\r\\n4\\n5\n"
            "in.csv:7: feature=c vendorInfo=6\n" },
        ReadCase { "QuotedCellNeverClosed", "feature,vendorInfo\na,b\nc,\"d\ne\n",
            "in.csv:2: feature=a vendorInfo=b\n"
            "! in.csv:3:3: a quoted cell is not closed: its opening quote has no closing one "
            "before the end of the input [bad input]" },
        ReadCase { "QuoteInsideAnUnquotedCell", "feature\r\nab\"c\r\n",
            "! in.csv:2:3: malformed CSV: a double quote inside a cell that does not start "
            "with one (put the cell in double quotes and double each quote inside it) [bad "
            "input]" },
        ReadCase { "TextAfterAClosingQuote", "feature,vendorInfo\nx,\"a\nb\"c\n",
            "! in.csv:3:3: malformed CSV: a quoted cell goes on after its closing quote [bad "
            "input]" }),
    CaseName);

INSTANTIATE_TEST_SUITE_P(Bytes, CsvRead,
    ::testing::Values(ReadCase { "ByteOrderMarkPassedOver",
                          "\xEF\xBB\xBF"
                          "feature\na\n",
                          "in.csv:2: feature=a\n" },
        ReadCase { "ColumnsCountFromAfterTheByteOrderMark",
            "\xEF\xBB\xBF"
            "feature,colour\n",
            "! in.csv:1:9: unknown key \"colour\" [bad input]" },
        ReadCase { "Latin1Byte", "feature,vendorInfo\nx,caf\xE9\n",
            "! in.csv:2:6: the byte \\xe9 is not UTF-8 text; save the file as \"CSV UTF-8\" "
            "[bad input]" },
        ReadCase { "NotUtf8OnTheSecondLineOfACell", "feature,vendorInfo\nx,\"a\r\nb\xFF\"\n",
            "! in.csv:3:2: the byte \\xff is not UTF-8 text; save the file as \"CSV UTF-8\" [bad "
            "input]" },
        ReadCase { "NotUtf8InTheHeader", "feat\xC3ure\n",
            "! in.csv:1:5: the byte \\xc3 is not UTF-8 text; save the file as \"CSV UTF-8\" [bad "
            "input]" },
        ReadCase { "CutUtf8AtTheEnd", "feature\nx\xE2\x82",
            "! in.csv:2:2: the byte \\xe2 is not UTF-8 text; save the file as \"CSV UTF-8\" [bad "
            "input]" },
        ReadCase { "Utf8Passes", "feature,vendorInfo\nx,caf\xC3\xA9 \xE2\x82\xAC\n",
            "in.csv:2: feature=x vendorInfo=caf\xC3\xA9 \xE2\x82\xAC\n" },
        // A NUL is no line break: it is named as what it is.
        ReadCase { "Nul", "feature,vendorInfo\nx,a\0b\n"sv,
            "! in.csv:2:4: a NUL character, which a licence file cannot carry [refused]" },
        ReadCase { "NulInAQuotedCellOnItsSecondLine", "feature,vendorInfo\nx,\"a\nb\0\"\n"sv,
            "! in.csv:3:2: a NUL character, which a licence file cannot carry [refused]" }),
    CaseName);

INSTANTIATE_TEST_SUITE_P(Spreadsheets, CsvRead,
    ::testing::Values(ReadCase { "SemicolonSniffed", "feature;vendorInfo\ndraw;Acme, Ltd\n",
                          "in.csv:2: feature=draw vendorInfo=Acme, Ltd\n" },
        ReadCase { "TabSniffed", "feature\ttype\tcount\ndraw\tfloating\t3\n",
            "in.csv:2: feature=draw count=3 type=1\n" },
        ReadCase { "QuotedCells", "feature;\"vendorInfo\"\n\"a,b\";c\n",
            "in.csv:2: feature=a,b vendorInfo=c\n" },
        ReadCase { "DelimiterInsideQuotesIsNoHint", "\"feature,type\";count\n",
            "! in.csv:1:1: unknown key \"feature,type\"; did you mean \"Feature Name\"? [bad "
            "input]" },
        ReadCase { "OneColumnMeansComma", "feature\na;b\n", "in.csv:2: feature=a;b\n" },
        ReadCase { "MixedDelimitersRefused", "feature,type;count\n",
            "! in.csv:1: the header line holds \",\" and \";\" between its names; say which one "
            "separates the cells with --delimiter [bad input]" },
        ReadCase { "GivenDelimiterWins", "feature;vendorInfo\nx;y\n",
            "! in.csv:1:1: unknown key \"feature;vendorInfo\" [bad input]", ',' },
        ReadCase { "GivenTab", "feature,x\tvendorInfo\na,b\tc\n",
            "! in.csv:1:1: unknown key \"feature,x\"; did you mean \"feature\"? [bad input]",
            '\t' },
        ReadCase { "KeysInAnyCase", "FEATURE,Type,ServerName\nx,DEMO,s\n",
            "in.csv:2: feature=x serverName=s type=0\n" },
        ReadCase { "Captions",
            "Feature Name,Number of Licenses,License Type,Server Name,Server Host ID,Expiration "
            "Date\nx,3,floating,s,h,2028-12-31\n",
            "in.csv:2: feature=x expiration=2028-12-31 count=3 serverName=s serverHostId=h "
            "type=1\n" },
        ReadCase { "CaptionAndKeyOfOneField", "feature,FEATURE NAME\n",
            "! in.csv:1:9: key \"FEATURE NAME\" names the same field as \"feature\" before it "
            "[bad input]" },
        ReadCase { "KeyTwice", "feature,type,feature\n",
            "! in.csv:1:14: key \"feature\" given twice in the header [bad input]" },
        ReadCase { "UnknownHeaderSuggestsACaption", "Feature Name,Number of Licences\n",
            "! in.csv:1:14: unknown key \"Number of Licences\"; did you mean \"Number of "
            "Licenses\"? [bad input]" },
        ReadCase { "UnknownHeaderIsPrintedEscaped", "feature,\"ex\x1B[2Jpiry\r\"\n",
            "! in.csv:1:9: unknown key \"ex\\x1b[2Jpiry\\r\" [bad input]" },
        ReadCase { "FormulaGuardsDropped",
            "feature,vendorInfo,version\n'=cmd,'+1,'abc\n"
            "'@x,''=y,'\n",
            "in.csv:2: feature==cmd version='abc vendorInfo=+1\n"
            "in.csv:3: feature=@x version=' vendorInfo='=y\n" },
        ReadCase { "HeaderOnly", "feature,type\r\n", "" }, ReadCase { "Nothing", "", "" },
        ReadCase { "EmptyRowsPassedOver", "feature,type\n,\n\"\",\n", "" },
        ReadCase { "CellBeyondTheHeader", "feature,\na,b\n",
            "! in.csv:2:3: a cell in a column that the header does not name [bad input]" },
        ReadCase { "ValueNoEntryCanHave", "feature,type\na,demo\nb,\"serv\x1B\"\n",
            "in.csv:2: feature=a type=0\n"
            "! in.csv:3:3: key \"type\": unknown licence type \"serv\\x1b\" (expected demo, "
            "floating, node-locked, run-anywhere or 0 to 3) [refused]" }),
    CaseName);

class JsonLinesRead : public ::testing::TestWithParam<ReadCase> { };

TEST_P(JsonLinesRead, GivesAnEntryALineOrRefusesWithThePlace)
{
    CJsonLinesReader reader(GetParam().input, "in.jsonl");
    EXPECT_EQ(ReadAll(reader), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Lines, JsonLinesRead,
    ::testing::Values(ReadCase { "BlankLinesOnly", "\n \r\n\t\n", "" },
        ReadCase { "Nothing", "", "" },
        ReadCase { "LinesOfEachEnd", "{\"feature\":\"a\"}\r\n\n{\"feature\":\"b\"}",
            "in.jsonl:1: feature=a\nin.jsonl:3: feature=b\n" },
        // A lone CR ends no line of JSON Lines.
        ReadCase { "LoneCr", "{\"feature\":\"a\"}\r{\"feature\":\"b\"}\n",
            "! in.jsonl:1:17: malformed JSON: more after the object [bad input]" },
        ReadCase { "UnknownKeySuggestsAKey", "{\"feature\":\"a\",\"expiry\":\"2028-12-31\"}",
            "! in.jsonl:1:16: unknown key \"expiry\"; did you mean \"expiration\"? [bad input]" },
        ReadCase { "KeysAreCaseSensitive", "{\"Feature\":\"a\"}",
            "! in.jsonl:1:2: unknown key \"Feature\"; did you mean \"feature\"? [bad input]" },
        ReadCase { "CaptionsAreNoKeys", "{\"Feature Name\":\"a\"}",
            "! in.jsonl:1:2: unknown key \"Feature Name\"; did you mean \"feature\"? [bad "
            "input]" },
        ReadCase { "UnknownKeyIsPrintedEscaped", "{\"fe\\u001b[2Jature\\r\":1}",
            "! in.jsonl:1:2: unknown key \"fe\\x1b[2Jature\\r\" [bad input]" }),
    CaseName);

INSTANTIATE_TEST_SUITE_P(Escapes, JsonLinesRead,
    ::testing::Values(
        ReadCase { "EveryGoodEscape",
            "{\"vendorInfo\":\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\ud83d\\ude00\"}",
            "in.jsonl:1: vendorInfo=\" \\ / \\x08 \\x0c \\n \\r \\t \xC3\xA9 \xF0\x9F\x98\x80\n" },
        ReadCase { "NoSuchEscape", "{\"feature\":\"a\",\"vendorInfo\":\"x\\qy\"}",
            "! in.jsonl:1:31: key \"vendorInfo\": \"\\q\" is no JSON escape (a backslash is "
            "written \\\\) [bad input]" },
        ReadCase { "BackslashBeforeAMultiByteCharacter", "{\"vendorInfo\":\"\\\xC3\xA9\"}",
            "! in.jsonl:1:16: key \"vendorInfo\": \"\\\xC3\xA9\" is no JSON escape (a backslash "
            "is written \\\\) [bad input]" },
        ReadCase { "ShortUnicodeEscape", "{\"vendorInfo\":\"\\u12\"}",
            "! in.jsonl:1:16: key \"vendorInfo\": \"\\u12\" is a \\u escape without its four "
            "hex digits [bad input]" },
        ReadCase { "LoneHighSurrogate", "{\"vendorInfo\":\"a\\ud800b\"}",
            "! in.jsonl:1:17: key \"vendorInfo\": \"\\ud800\" is half of a surrogate pair, which "
            "is no character on its own [bad input]" },
        ReadCase { "LowSurrogateFirst", "{\"vendorInfo\":\"\\udc00\\ud800\"}",
            "! in.jsonl:1:16: key \"vendorInfo\": \"\\udc00\" is half of a surrogate pair, which "
            "is no character on its own [bad input]" },
        ReadCase { "BadEscapeInAKey", "{\"fe\\xature\":\"a\"}",
            "! in.jsonl:1:5: in a key, \"\\x\" is no JSON escape (a backslash is written \\\\) "
            "[bad input]" },
        ReadCase { "EscapedBackslashBeforeNul", "{\"vendorInfo\":\"\\\\u0000 \\u0000\"}",
            "! in.jsonl:1:24: key \"vendorInfo\": holds a NUL character (\\u0000), which a "
            "licence file cannot carry [refused]" }),
    CaseName);

TEST(InputReaders, AnInputWithoutANameIsPlacedByLine)
{
    CCsvReader csv("feature\nx\n,y\n");
    EXPECT_EQ(ReadAll(csv),
        "line 2: feature=x\n! line 3, column 2: a cell in a column that the header does not "
        "name [bad input]");
    CJsonLinesReader json("\n{\"feature\":1}");
    EXPECT_EQ(ReadAll(json), "! line 2, column 12: key \"feature\": expected a string [bad input]");
}

// make end to end: real files in a fresh directory, no stored settings.
class MakeInput : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", m_temp.Path().c_str(), 1); }

    std::set<std::string> Listing() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_temp.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    CTempDir m_temp;
    CCurrentDir m_current { m_temp.Path() };
};

TEST_F(MakeInput, AnInputWithoutEntriesLeavesTheOutputFileAsItWas)
{
    const std::string old = "FEATURE old acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
    struct Empty {
        const char* file;
        const char* bytes;
    };
    for (const Empty& input : { Empty { "none.jsonl", "" }, Empty { "blank.jsonl", "\n \r\n\n" },
             Empty { "header.csv", "feature,type\r\n" }, Empty { "nothing.csv", "" },
             Empty { "bom.csv", "\xEF\xBB\xBF" } }) {
        WriteBytes("out.lic", old);
        WriteBytes(input.file, input.bytes);
        const CliRun result
            = RunPellamCli({ "make", "--input", input.file, "-o", "out.lic", "--yes" });
        EXPECT_EQ(result.status, 1) << input.file;
        EXPECT_EQ(result.err,
            "pellam-cli: " + std::string(input.file)
                + ": the input holds no entries; nothing was written\n");
        EXPECT_EQ(ReadBytes("out.lic"), old) << input.file;
        EXPECT_EQ(Listing(), (std::set<std::string> { "out.lic", input.file })) << input.file;
        fs::remove(input.file);

        // Nor is anything written to standard output.
        const bool csv = fs::path(input.file).extension() == ".csv";
        const CliRun piped = RunPellamCli(
            { "make", "--input", "-", "--format", csv ? "csv" : "jsonl" }, input.bytes);
        EXPECT_EQ(piped.status, 1);
        EXPECT_EQ(piped.out, "");
    }
    // Without -o no file is created either.
    fs::remove("out.lic");
    EXPECT_EQ(RunPellamCli({ "make", "--input", "-", "-o", "new.lic", "--yes" }).status, 1);
    EXPECT_TRUE(Listing().empty());
}

// The row after a lone CR was once dropped with exit status 0.
TEST_F(MakeInput, EveryRowOfASpreadsheetIsWritten)
{
    WriteBytes("customers.csv",
        "Feature Name;License Type;Expiration Date;Node Locked Host ID\r\n"
        "draw;demo;2028-12-31;\r"
        "render;node-locked;;0a0b\n"
        "'=paint;run-anywhere;1-jan-2030;\n");
    const CliRun written = RunPellamCli({ "make", "--input", "customers.csv" });
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out,
        "FEATURE draw unknown 1.000 31-dec-2028 0 0 HOSTID=DEMO \r\n"
        "FEATURE render unknown 1.000 1-jan-0 0 0 HOSTID=0a0b \r\n"
        "FEATURE =paint unknown 1.000 1-jan-2030 0 0 HOSTID=ANY \r\n");
}

TEST_F(MakeInput, DelimiterFlag)
{
    // A forced delimiter makes any input CSV.
    WriteBytes("entries.txt", "feature\ttype\na,b\tdemo\n");
    CliRun result = RunPellamCli({ "make", "--input", "entries.txt", "--delimiter", "tab" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "FEATURE a,b unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");

    result = RunPellamCli({ "make", "--input", "entries.txt", "--delimiter", "\t" });
    EXPECT_EQ(result.status, 0) << result.err;

    result = RunPellamCli({ "make", "--input", "entries.txt", "--delimiter", ";" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
        "pellam-cli: entries.txt:1:1: unknown key \"feature\\ttype\"; did you mean "
        "\"Feature Name\"?\n");

    result = RunPellamCli(
        { "make", "--input", "entries.txt", "--delimiter", ";", "--format", "jsonl" });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "pellam-cli: --delimiter is for CSV input, and --format says jsonl\n");

    result = RunPellamCli({ "make", "--input", "entries.txt", "--delimiter", "|" });
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("expected , ; or tab, not \"|\""), std::string::npos) << result.err;
}

TEST_F(MakeInput, IsoDatesAreWrittenInTheLicencesOwnForm)
{
    CliRun result = RunPellamCli(
        { "make", "--feature", "a", "--expiration", "2028-01-05", "--start-date", "2027-12-31" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(
        result.out, "FEATURE a unknown 1.000 5-jan-2028 0 start:31-dec-2027 HOSTID=DEMO \r\n");

    result = RunPellamCli({ "make", "--input", "-" },
        "{\"feature\":\"b\",\"expiration\":\"2028-02-29\",\"startDate\":\"2028-02-01\"}\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(
        result.out, "FEATURE b unknown 1.000 29-feb-2028 0 start:1-feb-2028 HOSTID=DEMO \r\n");

    // A date that only looks like one is refused, --force or not: there is
    // no licence form to write it in.
    for (const char* force : { "--yes", "--force" }) {
        result = RunPellamCli(
            { "make", "--feature", "a", "--expiration", "2028-02-30", "-o", "out.lic", force });
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.err,
            "pellam-cli: --expiration \"2028-02-30\" is no date: February 2028 has 29 days\n");
        EXPECT_FALSE(fs::exists("out.lic"));
    }
    result = RunPellamCli(
        { "make", "--input", "-", "--format", "csv" }, "feature,startDate\na,2028-13-01\n");
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.err,
        "pellam-cli: standard input:2: \"startDate\": \"2028-13-01\" is no date: there is no "
        "month 13\n");
    EXPECT_EQ(result.out, "");
}

// Whatever an input holds, the messages about it hold no control character
// but their own line end: a crafted file cannot rewrite the terminal.
TEST_F(MakeInput, MessagesPrintNothingFromTheInputRaw)
{
    const std::string name = "in\x1B]0;x\x07\r.csv";
    WriteBytes(name, "feature,\"\x1B[2Jcolour\r\"\n");
    const CliRun csv = RunPellamCli({ "make", "--input", name });
    const CliRun json
        = RunPellamCli({ "make", "--input", "-" }, "{\"feature\":\"a\",\"\\u001b[2J\\r\":1}\n");
    const CliRun type = RunPellamCli({ "make", "--input", "-", "--format", "jsonl" },
        "{\"feature\":\"a\",\"type\":\"\\u001b]0;x\\u0007\"}\n");
    const CliRun missing = RunPellamCli({ "make", "--input", "gone\x1B[2J.csv" });
    EXPECT_EQ(
        csv.err, "pellam-cli: in\\x1b]0;x\\x07\\r.csv:1:9: unknown key \"\\x1b[2Jcolour\\r\"\n");
    EXPECT_EQ(json.err, "pellam-cli: standard input:1:16: unknown key \"\\x1b[2J\\r\"\n");
    EXPECT_EQ(type.err,
        "pellam-cli: standard input:1:23: key \"type\": unknown licence type "
        "\"\\x1b]0;x\\x07\" (expected demo, floating, node-locked, run-anywhere or 0 to 3)\n");
    EXPECT_EQ(missing.err.rfind("pellam-cli: cannot read \"gone\\x1b[2J.csv\": ", 0), 0u)
        << missing.err;
    for (const CliRun* run : { &csv, &json, &type, &missing }) {
        EXPECT_NE(run->status, 0);
        const std::string_view err(run->err);
        const std::string_view body = err.substr(0, err.size() - 1);
        EXPECT_EQ(std::count_if(body.begin(), body.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
            0)
            << run->err;
    }
}

} // namespace
