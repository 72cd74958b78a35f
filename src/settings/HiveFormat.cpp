// Parsing and writing the hive file's REGEDIT4 text.
#include "settings/HiveFormat.h"

#include "settings/Registry.h"
#include "text/AsciiCase.h"
#include "text/HexDigit.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kFirstLine = "REGEDIT4";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimLeft(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// Reads a quoted text that starts at line[pos] and appends it to `out`; on
// success `pos` is just past its closing quote. The runs between escapes are
// found with memchr and copied whole.
Result<void> ParseQuoted(std::string_view line, std::size_t& pos, std::string& out)
{
    ++pos;
    // The closing quote, unless an escape turns out to hold it; the end of the
    // line when there is none, so that a bad escape before it is still named.
    std::size_t close = std::min(line.find('"', pos), line.size());
    while (true) {
        const std::size_t backslash = std::min(line.substr(0, close).find('\\', pos), close);
        out.append(line, pos, backslash - pos);
        pos = backslash + 1;
        if (backslash == close) {
            if (close < line.size())
                return {};
            break;
        }
        if (pos >= line.size())
            break;
        const char escaped = line[pos++];
        switch (escaped) {
        case '\\':
        case '"':
            out += escaped;
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        default:
            if (escaped > ' ' && escaped < 0x7f)
                return Fail(std::string("an unknown escape after a backslash (\\") + escaped + ")");
            return Fail("an unknown escape after a backslash");
        }
        if (pos > close) // the escape took the quote
            close = std::min(line.find('"', pos), line.size());
    }
    return Fail("a text without its closing quote (the line is cut off)");
}

// Reads "xx,xx,..." into bytes: pairs of hex digits, a comma between two of
// them and, as registry editors take it, one after the last. An empty list
// holds no bytes.
Result<void> ParseHexBytes(std::string_view list, std::string& out)
{
    for (std::size_t pos = 0; pos < list.size();) {
        if (pos + 2 > list.size() || HexDigitValue(list[pos]) < 0
            || HexDigitValue(list[pos + 1]) < 0)
            return Fail("a byte list that is not pairs of hex digits separated by commas");
        out += char(HexDigitValue(list[pos]) * 16 + HexDigitValue(list[pos + 1]));
        pos += 2;
        if (pos == list.size())
            break;
        if (list[pos] != ',')
            return Fail("a byte list that is not pairs of hex digits separated by commas");
        ++pos;
    }
    return {};
}

bool AllHexDigits(std::string_view digits)
{
    return std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigitValue(c) >= 0; });
}

// Reads "dword:" followed by eight hex digits into the number's four bytes,
// lowest first, as the registry keeps them.
Result<void> ParseDword(std::string_view data, HiveValue& value)
{
    const std::string_view digits = data.substr(6);
    if (digits.size() != 8 || !AllHexDigits(digits))
        return Fail("a dword that is not eight hex digits");
    std::uint32_t number = 0;
    for (char c : digits)
        number = number * 16 + std::uint32_t(HexDigitValue(c));
    value.type = kRegDword;
    value.data.clear();
    for (int i = 0; i < 4; ++i)
        value.data += char((number >> (8 * i)) & 0xff);
    return {};
}

// Reads the type of "hex:" (binary) or "hex(N):" at the start of `data`; on
// success `data` holds what follows the colon.
Result<std::uint32_t> ParseHexType(std::string_view& data)
{
    if (data.starts_with("hex:")) {
        data.remove_prefix(4);
        return kRegBinary;
    }
    const std::size_t close = data.find("):");
    const std::string_view digits = data.substr(4, close == std::string_view::npos ? 0 : close - 4);
    if (close == std::string_view::npos || digits.empty() || digits.size() > 8
        || !AllHexDigits(digits))
        return Fail("a hex(N): type that is not a hex number");
    std::uint32_t type = 0;
    for (char c : digits)
        type = type * 16 + std::uint32_t(HexDigitValue(c));
    data.remove_prefix(close + 2);
    return type;
}

// Reads a quoted text, with nothing after its closing quote, as a string
// value whose data ends in its NUL.
Result<void> ParseTextData(std::string_view data, HiveValue& value)
{
    std::size_t pos = 0;
    value.data.clear();
    value.data.reserve(data.size()); // the text and its NUL take no more than its quotes
    if (Result<void> quoted = ParseQuoted(data, pos, value.data); !quoted)
        return quoted;
    if (pos != data.size())
        return Fail("something after the closing quote of a text");
    value.type = kRegSz;
    value.data += '\0';
    return {};
}

bool IsPlainText(const HiveValue& value)
{
    const std::string& data = value.data;
    return value.type == kRegSz && !data.empty() && data.find('\0') == data.size() - 1
        && IsUtf8(std::string_view(data).substr(0, data.size() - 1));
}

// Whether one of the eight bytes of `block` is a backslash, a double quote,
// a carriage return or a line feed.
bool HoldsEscapedByte(std::uint64_t block)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // Nonzero when a byte of `v` is zero.
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    return (hasZero(block ^ (kOnes * '\\')) | hasZero(block ^ (kOnes * '"'))
               | hasZero(block ^ (kOnes * '\r')) | hasZero(block ^ (kOnes * '\n')))
        != 0;
}

// Appends `text` in quotes, with its backslashes, quotes and line breaks
// escaped; the runs between them are copied whole, and passed over eight
// bytes at a time.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t plain = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 8 <= text.size()) {
            std::uint64_t block;
            std::memcpy(&block, text.data() + i, 8);
            if (!HoldsEscapedByte(block)) {
                i += 8;
                continue;
            }
        }
        const char c = text[i++];
        if (c != '\\' && c != '"' && c != '\r' && c != '\n')
            continue;
        out.append(text, plain, i - 1 - plain);
        plain = i;
        out += '\\';
        out += c == '\r' ? 'r' : c == '\n' ? 'n' : c;
    }
    out.append(text, plain);
    out += '"';
}

void AppendHexList(std::string& out, std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ',';
        auto byte = static_cast<unsigned char>(bytes[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xf];
    }
}

void AppendData(std::string& out, const HiveValue& value)
{
    if (IsPlainText(value)) {
        AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
        return;
    }
    char prefix[24];
    if (value.type == kRegDword && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = number * 256 + static_cast<unsigned char>(value.data[std::size_t(i)]);
        std::snprintf(prefix, sizeof prefix, "dword:%08x", unsigned(number));
        out += prefix;
        return;
    }
    if (value.type == kRegBinary)
        out += "hex:";
    else {
        std::snprintf(prefix, sizeof prefix, "hex(%x):", unsigned(value.type));
        out += prefix;
    }
    AppendHexList(out, value.data);
}

// The lines of a text one after another, without their line ends (LF or
// CR LF); a last line without its line feed still counts.
class CLineReader {
public:
    explicit CLineReader(std::string_view text)
        : m_text(text)
    {
    }

    bool Next(std::string_view& line)
    {
        if (m_start >= m_text.size())
            return false;
        const std::size_t end = std::min(m_text.find('\n', m_start), m_text.size());
        line = m_text.substr(m_start, end - m_start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        m_start = end + 1;
        ++m_number;
        return true;
    }

    // The number of the line last read, counting from 1.
    std::size_t Number() const { return m_number; }

private:
    std::string_view m_text;
    std::size_t m_start = 0;
    std::size_t m_number = 0;
};

// How many lines of `text` begin as a value line does, with a quote or @.
std::size_t CountValueLines(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t start = 0; start < text.size();) {
        if (text[start] == '"' || text[start] == '@')
            ++count;
        start = std::min(text.find('\n', start), text.size()) + 1;
    }
    return count;
}

// Checks one line's bytes; returns what is wrong, or nothing.
std::string_view CheckLineBytes(std::string_view line)
{
    if (line.find('\0') != std::string_view::npos)
        return "a NUL byte (the file is not text)";
    if (line.find('\r') != std::string_view::npos)
        return "a carriage return inside the line";
    if (!IsUtf8(line))
        return "bytes that are not UTF-8 text";
    return {};
}

// Whether every line of `text` passes CheckLineBytes, looked at in one pass
// over the whole text: no NUL, UTF-8 throughout (a line feed, being ASCII,
// cannot fall inside a sequence) and no carriage return but one that ends a
// line.
bool AllLineBytesFine(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos || !IsUtf8(text))
        return false;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
         cr = text.find('\r', cr + 1)) {
        if (cr + 1 < text.size() && text[cr + 1] != '\n')
            return false;
    }
    return true;
}

bool CheckKeyPath(std::string_view path)
{
    if (path.empty() || path.front() == '-')
        return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('\\', start);
        std::size_t length = (end == std::string_view::npos ? path.size() : end) - start;
        if (length == 0)
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// Reads a hive file's lines in order, as a registry editor imports them: a
// key line makes its key the current one, a value line sets a value of it
// (a later line of the same name takes the earlier one's place, in any letter
// case) and a "name"=- line removes one. Each step fails with the line it is
// about.
class CHiveParser {
public:
    CHiveParser(std::string_view text, std::string_view fileName, HiveNameTables& places)
        : m_text(text)
        , m_fileName(fileName)
        , m_lines(text)
        , m_places(places)
    {
    }

    Result<Hive> Parse();

private:
    static constexpr std::size_t kNoKey = std::size_t(-1);

    Failure LineFailure(std::size_t line, std::string reason) const
    {
        Failure failure = Fail(std::move(reason));
        failure.file = m_fileName;
        failure.line = line;
        return failure;
    }

    Result<void> CheckBytes() const;
    Result<void> ParseKeyLine(std::string_view line);
    Result<void> ParseValueLine(std::string_view line);
    Result<void> ParseHexData(std::string_view data, HiveValue& value);
    void Store(HiveValue&& value);
    void Remove(std::string_view name);
    void DropRemoved();

    std::string_view m_text;
    std::string_view m_fileName;
    CLineReader m_lines;
    HiveNameTables& m_places;
    Hive m_hive;
    std::size_t m_current = kNoKey; // the place of the key the lines below belong to
    std::size_t m_roomForValues = 0;
    // For each key, which of its values a "name"=- line removed; empty for a
    // key that has seen no removal.
    std::vector<std::vector<bool>> m_removed;
    bool m_anyRemoved = false;
};

Result<void> CHiveParser::CheckBytes() const
{
    if (AllLineBytesFine(m_text))
        return {};
    // Only a damaged file is looked at line by line, to name the line.
    CLineReader damaged(m_text);
    for (std::string_view line; damaged.Next(line);) {
        if (const std::string_view what = CheckLineBytes(line); !what.empty())
            return LineFailure(damaged.Number(), std::string(what));
    }
    return {};
}

Result<Hive> CHiveParser::Parse()
{
    m_places = {};
    if (Result<void> bytes = CheckBytes(); !bytes)
        return bytes.failure();
    std::string_view first;
    if (!m_lines.Next(first) || TrimRight(first) != kFirstLine)
        return LineFailure(1, "the first line is not REGEDIT4");

    // Nearly every hive keeps its values under one key. The first key to get
    // a value is given room for every value line of the file at once, so that
    // a key of many thousand values is not copied again and again as it
    // grows; what goes unused is bounded by the size of the file.
    m_roomForValues = CountValueLines(m_text);

    for (std::string_view rawLine; m_lines.Next(rawLine);) {
        const std::size_t number = m_lines.Number();
        const std::string_view line = TrimRight(rawLine);
        if (line.empty() || line.front() == ';') // a blank line, or a comment
            continue;
        Result<void> read;
        if (line.front() == '[')
            read = ParseKeyLine(line);
        else if (line.front() == '"' || line.front() == '@')
            read = ParseValueLine(line);
        else
            read = Fail("a line that is neither a key, a value nor a comment");
        if (!read) {
            // A byte list run on over lines names the line it went wrong on.
            Failure failure = std::move(read).failure();
            return failure.line != 0 ? failure : LineFailure(number, std::move(failure.reason));
        }
    }
    DropRemoved();
    return std::move(m_hive);
}

Result<void> CHiveParser::ParseKeyLine(std::string_view line)
{
    std::string_view path = line.substr(1);
    if (!path.ends_with(']') || !CheckKeyPath(path.substr(0, path.size() - 1)))
        return Fail("a key line that is not [path] with non-empty levels");
    path.remove_suffix(1);
    const std::size_t hash = CNameTable::Hash(path);
    m_current = m_places.keys.Find(
        path, hash, [this](std::size_t k) -> std::string_view { return m_hive.keys[k].path; });
    if (m_current == CNameTable::kNone) {
        m_current = m_hive.keys.size();
        m_places.keys.Add(hash, m_current);
        m_hive.keys.push_back(HiveKey { std::string(path), {} });
        m_places.values.emplace_back();
        m_removed.emplace_back();
    }
    return {};
}

Result<void> CHiveParser::ParseValueLine(std::string_view line)
{
    HiveValue value;
    std::size_t pos = 1; // past the @ of the key's default value
    if (line.front() == '"') {
        pos = 0;
        if (Result<void> name = ParseQuoted(line, pos, value.name); !name)
            return name;
    }
    // Blanks may stand on either side of the equals sign.
    const std::string_view afterName = TrimLeft(line.substr(pos));
    if (afterName.empty() || afterName.front() != '=')
        return Fail("a value name without \"=\" after it");
    if (m_current == kNoKey)
        return Fail("a value before the first key line");
    const std::string_view data = TrimLeft(afterName.substr(1));

    if (data == "-") {
        Remove(value.name);
        return {};
    }
    Result<void> read;
    if (data.starts_with('"'))
        read = ParseTextData(data, value);
    else if (data.starts_with("dword:"))
        read = ParseDword(data, value);
    else if (data.starts_with("hex:") || data.starts_with("hex("))
        read = ParseHexData(data, value);
    else
        read = Fail("a value that is neither a quoted text, dword:, hex: nor - (a removal)");
    if (!read)
        return read;
    Store(std::move(value));
    return {};
}

// A byte list may run on over lines: a line that ends in a backslash right
// after a comma continues on the next, which starts with a byte after any
// blanks. A backslash anywhere else, or a next line that starts otherwise,
// is refused: registry editors do not take such a list as it reads.
Result<void> CHiveParser::ParseHexData(std::string_view data, HiveValue& value)
{
    Result<std::uint32_t> type = ParseHexType(data);
    if (!type)
        return type.failure();
    value.type = *type;
    value.data.clear();
    std::string_view list = data;
    for (std::size_t line = m_lines.Number();; line = m_lines.Number()) {
        const bool continued = list.ends_with('\\');
        if (continued) {
            list.remove_suffix(1);
            if (!list.empty() && !list.ends_with(','))
                return LineFailure(
                    line, "a byte list continued with \\ inside a byte or before its comma");
        }
        if (Result<void> bytes = ParseHexBytes(list, value.data); !bytes)
            return LineFailure(line, bytes.reason());
        if (!continued)
            return {};
        std::string_view next;
        if (!m_lines.Next(next))
            return LineFailure(line, "a continued byte list that ends with the file");
        list = TrimLeft(TrimRight(next));
        if (list.empty() || HexDigitValue(list.front()) < 0)
            return LineFailure(m_lines.Number(),
                "a continued byte list whose next line does not start with a byte");
    }
}

void CHiveParser::Store(HiveValue&& value)
{
    HiveKey& key = m_hive.keys[m_current];
    CNameTable& places = m_places.values[m_current];
    const std::size_t hash = CNameTable::Hash(value.name);
    const std::size_t same = places.Find(
        value.name, hash, [&key](std::size_t v) -> std::string_view { return key.values[v].name; });
    if (same != CNameTable::kNone) {
        HiveValue& existing = key.values[same];
        existing.type = value.type;
        existing.data = std::move(value.data);
        if (m_anyRemoved && same < m_removed[m_current].size())
            m_removed[m_current][same] = false;
        return;
    }
    if (m_roomForValues != 0) {
        key.values.reserve(m_roomForValues);
        places.Reserve(m_roomForValues);
        m_roomForValues = 0;
    }
    places.Add(hash, key.values.size());
    key.values.push_back(std::move(value));
}

// The value keeps its place, marked, until the whole file is read: a later
// line of the same name brings it back there, as a repeated value would be.
void CHiveParser::Remove(std::string_view name)
{
    const HiveKey& key = m_hive.keys[m_current];
    const std::size_t place = m_places.values[m_current].Find(name, CNameTable::Hash(name),
        [&key](std::size_t v) -> std::string_view { return key.values[v].name; });
    if (place == CNameTable::kNone)
        return;
    std::vector<bool>& removed = m_removed[m_current];
    if (removed.size() < key.values.size())
        removed.resize(key.values.size());
    removed[place] = true;
    m_anyRemoved = true;
}

void CHiveParser::DropRemoved()
{
    if (!m_anyRemoved)
        return;
    for (std::size_t k = 0; k < m_hive.keys.size(); ++k) {
        const std::vector<bool>& removed = m_removed[k];
        if (std::find(removed.begin(), removed.end(), true) == removed.end())
            continue;
        std::vector<HiveValue>& values = m_hive.keys[k].values;
        std::size_t kept = 0;
        for (std::size_t v = 0; v < values.size(); ++v) {
            if (v < removed.size() && removed[v])
                continue;
            if (kept != v)
                values[kept] = std::move(values[v]);
            ++kept;
        }
        values.resize(kept);
        // The places of the values after a removed one moved.
        CNameTable& places = m_places.values[k];
        places = {};
        places.Reserve(values.size());
        for (std::size_t v = 0; v < values.size(); ++v)
            places.Add(CNameTable::Hash(values[v].name), v);
    }
}

} // namespace

HiveKey* FindHiveKey(Hive& hive, std::string_view path)
{
    for (HiveKey& key : hive.keys) {
        if (EqualsIgnoringCase(key.path, path))
            return &key;
    }
    return nullptr;
}

const HiveKey* FindHiveKey(const Hive& hive, std::string_view path)
{
    return FindHiveKey(const_cast<Hive&>(hive), path);
}

bool HiveKeyExists(const Hive& hive, std::string_view path)
{
    for (const HiveKey& key : hive.keys) {
        std::string_view keyPath = key.path;
        if (EqualsIgnoringCase(keyPath, path))
            return true;
        if (keyPath.size() > path.size() && keyPath[path.size()] == '\\'
            && EqualsIgnoringCase(keyPath.substr(0, path.size()), path))
            return true;
    }
    return false;
}

HiveValue* FindHiveValue(HiveKey& key, std::string_view name)
{
    for (HiveValue& value : key.values) {
        if (EqualsIgnoringCase(value.name, name))
            return &value;
    }
    return nullptr;
}

const HiveValue* FindHiveValue(const HiveKey& key, std::string_view name)
{
    return FindHiveValue(const_cast<HiveKey&>(key), name);
}

namespace {

// The eight bytes of `block` with A to Z taken as a to z, all at once: a byte
// gets the 0x20 bit when it is below 0x80, at least 'A' and at most 'Z'.
std::uint64_t LowerAscii(std::uint64_t block)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t low = block & ~kHigh;
    const std::uint64_t atLeastA = low + kOnes * (0x80 - 'A');
    const std::uint64_t aboveZ = low + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~aboveZ & ~block & kHigh;
    return block | (upper >> 2);
}

// Mixes the eight bytes `block` into `hash`.
std::uint64_t MixBlock(std::uint64_t hash, std::uint64_t block)
{
    hash = (hash ^ block) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

} // namespace

std::size_t CNameTable::Hash(std::string_view name)
{
    // Eight bytes at a time with A to Z taken as a to z; the last few are
    // padded with zeros, and the length tells "a" from "a\0".
    std::uint64_t hash = 14695981039346656037ull ^ name.size();
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t block;
        std::memcpy(&block, name.data() + i, 8);
        hash = MixBlock(hash, LowerAscii(block));
    }
    if (i < name.size()) {
        std::uint64_t block = 0;
        std::memcpy(&block, name.data() + i, name.size() - i);
        hash = MixBlock(hash, LowerAscii(block));
    }
    return std::size_t(hash);
}

void CNameTable::Reserve(std::size_t count)
{
    std::size_t slotCount = 16;
    while (slotCount < 2 * count)
        slotCount *= 2;
    if (slotCount > m_slots.size())
        Rehash(slotCount);
}

void CNameTable::Add(std::size_t hash, std::size_t place)
{
    if (2 * (m_count + 1) > m_slots.size())
        Rehash(m_slots.empty() ? 16 : 2 * m_slots.size());
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].place != kEmpty)
        i = (i + 1) & mask;
    m_slots[i] = Slot { std::uint32_t(hash), std::uint32_t(place) };
    ++m_count;
}

void CNameTable::Rehash(std::size_t slotCount)
{
    std::vector<Slot> old(slotCount);
    old.swap(m_slots);
    m_count = 0;
    for (const Slot& slot : old) {
        if (slot.place != kEmpty)
            Add(slot.hash, slot.place);
    }
}

HiveNameTables MakeHiveNameTables(const Hive& hive)
{
    HiveNameTables tables;
    tables.keys.Reserve(hive.keys.size());
    tables.values.resize(hive.keys.size());
    for (std::size_t k = 0; k < hive.keys.size(); ++k) {
        const HiveKey& key = hive.keys[k];
        tables.keys.Add(CNameTable::Hash(key.path), k);
        CNameTable& values = tables.values[k];
        values.Reserve(key.values.size());
        for (std::size_t v = 0; v < key.values.size(); ++v)
            values.Add(CNameTable::Hash(key.values[v].name), v);
    }
    return tables;
}

CHiveIndex::CHiveIndex(const Hive& hive)
    : CHiveIndex(hive, MakeHiveNameTables(hive))
{
}

CHiveIndex::CHiveIndex(const Hive& hive, HiveNameTables tables)
    : m_hive(hive)
    , m_tables(std::move(tables))
{
    for (const HiveKey& key : hive.keys) {
        // The levels above a key line exist through it.
        const std::string_view path = key.path;
        for (std::size_t slash = path.find('\\'); slash != std::string_view::npos;
             slash = path.find('\\', slash + 1))
            m_present.insert(path.substr(0, slash));
        m_present.insert(path);
    }
}

const HiveKey* CHiveIndex::FindKey(std::string_view path) const
{
    const std::size_t place = m_tables.keys.Find(path, CNameTable::Hash(path),
        [this](std::size_t k) -> std::string_view { return m_hive.keys[k].path; });
    return place == CNameTable::kNone ? nullptr : &m_hive.keys[place];
}

bool CHiveIndex::KeyExists(std::string_view path) const
{
    return m_present.count(path) != 0;
}

const HiveValue* CHiveIndex::FindValue(const HiveKey& key, std::string_view name) const
{
    const std::size_t place
        = m_tables.values[std::size_t(&key - m_hive.keys.data())].Find(name, CNameTable::Hash(name),
            [&key](std::size_t v) -> std::string_view { return key.values[v].name; });
    return place == CNameTable::kNone ? nullptr : &key.values[place];
}

Result<Hive> ParseHive(std::string_view text, std::string_view fileName, HiveNameTables* tables)
{
    HiveNameTables ownTables;
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return CHiveParser(text, fileName, tables != nullptr ? *tables : ownTables).Parse();
}

std::string FormatHive(const Hive& hive)
{
    // Room for the longest form of every line, so that the text is never
    // copied as it grows.
    std::size_t room = kFirstLine.size() + 2;
    for (const HiveKey& key : hive.keys) {
        room += key.path.size() + 4;
        for (const HiveValue& value : key.values)
            room += 2 * value.name.size() + 3 * value.data.size() + 24;
    }
    std::string out;
    out.reserve(room);
    out += kFirstLine;
    out += "\n\n";
    for (const HiveKey& key : hive.keys) {
        out += '[';
        out += key.path;
        out += "]\n";
        for (const HiveValue& value : key.values) {
            if (value.name.empty())
                out += '@';
            else
                AppendQuoted(out, value.name);
            out += '=';
            AppendData(out, value);
            out += '\n';
        }
        out += '\n';
    }
    return out;
}
