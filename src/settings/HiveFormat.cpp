// Parsing and writing the hive file's REGEDIT4 text.
#include "settings/HiveFormat.h"

#include "text/AsciiCase.h"
#include "settings/Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kFirstLine = "REGEDIT4";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string LineError(std::string_view fileName, int line, std::string_view what)
{
    return std::string(fileName) + ", line " + std::to_string(line) + ": " + std::string(what);
}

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
bool ParseQuoted(std::string_view line, std::size_t& pos, std::string& out, std::string& what)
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
                return true;
            break;
        }
        if (pos >= line.size())
            break;
        char escaped = line[pos++];
        switch (escaped) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        default:
            what = "an unknown escape after a backslash";
            if (escaped > ' ' && escaped < 0x7f)
                what += std::string(" (\\") + escaped + ")";
            return false;
        }
        if (pos > close) // the escape took the quote
            close = std::min(line.find('"', pos), line.size());
    }
    what = "a text without its closing quote (the line is cut off)";
    return false;
}

// Reads "xx,xx,..." (possibly empty) into bytes.
bool ParseHexBytes(std::string_view list, std::string& out, std::string& what)
{
    if (list.empty())
        return true;
    std::size_t pos = 0;
    while (true) {
        if (pos + 2 > list.size() || HexDigit(list[pos]) < 0 || HexDigit(list[pos + 1]) < 0) {
            what = "a byte list that is not pairs of hex digits separated by commas";
            return false;
        }
        out += char(HexDigit(list[pos]) * 16 + HexDigit(list[pos + 1]));
        pos += 2;
        if (pos == list.size())
            return true;
        if (list[pos] != ',' || pos + 1 == list.size()) {
            what = "a byte list that is not pairs of hex digits separated by commas";
            return false;
        }
        ++pos;
    }
}

// Reads the data after "=": a quoted text, dword:xxxxxxxx, hex:... or hex(N):...
bool ParseData(std::string_view data, HiveValue& value, std::string& what)
{
    if (!data.empty() && data.front() == '"') {
        std::size_t pos = 0;
        value.data.clear();
        value.data.reserve(data.size()); // the text and its NUL take no more than its quotes
        if (!ParseQuoted(data, pos, value.data, what))
            return false;
        if (pos != data.size()) {
            what = "something after the closing quote of a text";
            return false;
        }
        value.type = kRegSz;
        value.data += '\0';
        return true;
    }
    if (data.starts_with("dword:")) {
        std::string_view digits = data.substr(6);
        std::uint32_t number = 0;
        if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                return HexDigit(c) >= 0;
            })) {
            what = "a dword that is not eight hex digits";
            return false;
        }
        for (char c : digits)
            number = number * 16 + std::uint32_t(HexDigit(c));
        value.type = kRegDword;
        value.data.clear();
        for (int i = 0; i < 4; ++i)
            value.data += char((number >> (8 * i)) & 0xff);
        return true;
    }
    std::uint32_t type = kRegBinary;
    std::string_view list;
    if (data.starts_with("hex:")) {
        list = data.substr(4);
    } else if (data.starts_with("hex(")) {
        std::size_t close = data.find("):");
        std::string_view digits = data.substr(4, close == std::string_view::npos ? 0 : close - 4);
        if (close == std::string_view::npos || digits.empty() || digits.size() > 8
            || !std::all_of(
                digits.begin(), digits.end(), [](char c) { return HexDigit(c) >= 0; })) {
            what = "a hex(N): type that is not a hex number";
            return false;
        }
        type = 0;
        for (char c : digits)
            type = type * 16 + std::uint32_t(HexDigit(c));
        list = data.substr(close + 2);
    } else {
        what = "a value that is neither a quoted text, dword: nor hex:";
        return false;
    }
    value.type = type;
    value.data.clear();
    return ParseHexBytes(list, value.data, what);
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
    int Number() const { return m_number; }

private:
    std::string_view m_text;
    std::size_t m_start = 0;
    int m_number = 0;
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

std::size_t CNameTable::Hash(std::string_view name)
{
    // FNV-1a over the bytes with A to Z taken as a to z.
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(ToAsciiLower(c));
        hash *= 1099511628211ull;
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

int ParseHive(std::string_view text, std::string_view fileName, Hive& hive, std::string& error,
    HiveNameTables* tables)
{
    hive.keys.clear();
    // A key line or value may come again; the later one wins. Hashing their
    // names keeps that check from growing with the square of the file.
    HiveNameTables ownTables;
    HiveNameTables& places = tables != nullptr ? *tables : ownTables;
    places = {};
    std::size_t currentIndex = 0;
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());

    if (!AllLineBytesFine(text)) {
        // Only a damaged file is looked at line by line, to name the line.
        CLineReader damaged(text);
        for (std::string_view line; damaged.Next(line);) {
            std::string_view what = CheckLineBytes(line);
            if (!what.empty()) {
                error = LineError(fileName, damaged.Number(), what);
                return 0;
            }
        }
    }
    CLineReader lines(text);
    std::string_view first;
    if (!lines.Next(first) || TrimRight(first) != kFirstLine) {
        error = LineError(fileName, 1, "the first line is not REGEDIT4");
        return 0;
    }

    // Nearly every hive keeps its values under one key. The first key to get
    // a value is given room for every value line of the file at once, so that
    // a key of many thousand values is not copied again and again as it
    // grows; what goes unused is bounded by the size of the file.
    std::size_t roomForValues = CountValueLines(text);

    HiveKey* current = nullptr;
    for (std::string_view rawLine; lines.Next(rawLine);) {
        const int lineNumber = lines.Number();
        std::string_view line = TrimRight(rawLine);
        if (line.empty())
            continue;

        if (line.front() == '[') {
            std::string_view path = line.substr(1);
            if (!path.ends_with(']') || !CheckKeyPath(path.substr(0, path.size() - 1))) {
                error = LineError(
                    fileName, lineNumber, "a key line that is not [path] with non-empty levels");
                return 0;
            }
            path.remove_suffix(1);
            const std::size_t hash = CNameTable::Hash(path);
            currentIndex = places.keys.Find(path, hash,
                [&hive](std::size_t k) -> std::string_view { return hive.keys[k].path; });
            if (currentIndex == CNameTable::kNone) {
                currentIndex = hive.keys.size();
                places.keys.Add(hash, currentIndex);
                hive.keys.push_back(HiveKey { std::string(path), {} });
                places.values.emplace_back();
            }
            current = &hive.keys[currentIndex];
            continue;
        }

        HiveValue value;
        std::string problem;
        std::size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;
        } else if (line.front() == '"') {
            if (!ParseQuoted(line, pos, value.name, problem)) {
                error = LineError(fileName, lineNumber, problem);
                return 0;
            }
        } else {
            error = LineError(fileName, lineNumber, "a line that is neither a key nor a value");
            return 0;
        }
        if (pos >= line.size() || line[pos] != '=') {
            error = LineError(fileName, lineNumber, "a value name without \"=\" after it");
            return 0;
        }
        if (current == nullptr) {
            error = LineError(fileName, lineNumber, "a value before the first key line");
            return 0;
        }

        // Byte lists may run on over lines that end in a backslash; only
        // those are joined into a text of their own.
        std::string_view data = line.substr(pos + 1);
        std::string joined;
        if (data.starts_with("hex") && data.ends_with('\\')) {
            joined = data;
            for (std::string_view next; joined.ends_with('\\');) {
                joined.pop_back();
                if (!lines.Next(next)) {
                    error = LineError(
                        fileName, lineNumber, "a continued byte list that ends with the file");
                    return 0;
                }
                joined += TrimLeft(TrimRight(next));
            }
            data = joined;
        }
        if (!ParseData(data, value, problem)) {
            error = LineError(fileName, lineNumber, problem);
            return 0;
        }
        CNameTable& valuePlaces = places.values[currentIndex];
        const std::size_t hash = CNameTable::Hash(value.name);
        const std::size_t same = valuePlaces.Find(value.name, hash,
            [current](std::size_t v) -> std::string_view { return current->values[v].name; });
        if (same != CNameTable::kNone) {
            HiveValue& existing = current->values[same];
            existing.type = value.type;
            existing.data = std::move(value.data);
        } else {
            if (roomForValues != 0) {
                current->values.reserve(roomForValues);
                valuePlaces.Reserve(roomForValues);
                roomForValues = 0;
            }
            valuePlaces.Add(hash, current->values.size());
            current->values.push_back(std::move(value));
        }
    }
    return 1;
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
