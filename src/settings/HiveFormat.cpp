// Parsing and writing the hive file's REGEDIT4 text.
#include "settings/HiveFormat.h"

#include "license/AsciiCase.h"
#include "settings/Registry.h"

#include <algorithm>
#include <cstdio>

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

// Reads a quoted text that starts at line[pos]; on success `pos` is just past
// its closing quote.
bool ParseQuoted(std::string_view line, std::size_t& pos, std::string& out, std::string& what)
{
    ++pos;
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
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
        std::string text;
        if (!ParseQuoted(data, pos, text, what))
            return false;
        if (pos != data.size()) {
            what = "something after the closing quote of a text";
            return false;
        }
        value.type = kRegSz;
        value.data = std::move(text);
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

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
            break;
        }
    }
    out += '"';
    return out;
}

std::string HexList(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ',';
        auto byte = static_cast<unsigned char>(bytes[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xf];
    }
    return out;
}

std::string FormatData(const HiveValue& value)
{
    if (IsPlainText(value))
        return Quoted(std::string_view(value.data).substr(0, value.data.size() - 1));
    if (value.type == kRegDword && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = number * 256 + static_cast<unsigned char>(value.data[std::size_t(i)]);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", unsigned(number));
        return text;
    }
    if (value.type == kRegBinary)
        return "hex:" + HexList(value.data);
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", unsigned(value.type));
    return prefix + HexList(value.data);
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

bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t code;
        std::uint32_t least;
        if ((byte & 0xe0) == 0xc0) {
            length = 2, code = byte & 0x1f, least = 0x80;
        } else if ((byte & 0xf0) == 0xe0) {
            length = 3, code = byte & 0x0f, least = 0x800;
        } else if ((byte & 0xf8) == 0xf0) {
            length = 4, code = byte & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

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

std::string AsciiLowered(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = ToAsciiLower(c);
    return lowered;
}

std::size_t CHiveIndex::NameHash::operator()(std::string_view name) const
{
    // FNV-1a over the bytes with A to Z taken as a to z.
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(ToAsciiLower(c));
        hash *= 1099511628211ull;
    }
    return std::size_t(hash);
}

bool CHiveIndex::NameEqual::operator()(std::string_view a, std::string_view b) const
{
    return EqualsIgnoringCase(a, b);
}

CHiveIndex::CHiveIndex(const Hive& hive)
    : m_hive(hive)
{
    m_values.reserve(hive.keys.size());
    for (const HiveKey& key : hive.keys) {
        const std::string_view path = key.path;
        m_keys.emplace(path, &key);
        // The levels above a key line exist through it.
        for (std::size_t slash = path.find('\\'); slash != std::string_view::npos;
             slash = path.find('\\', slash + 1))
            m_present.emplace(path.substr(0, slash), true);
        m_present.emplace(path, true);
        auto& values = m_values.emplace_back();
        values.reserve(key.values.size());
        for (const HiveValue& value : key.values)
            values.emplace(value.name, &value);
    }
}

const HiveKey* CHiveIndex::FindKey(std::string_view path) const
{
    auto found = m_keys.find(path);
    return found == m_keys.end() ? nullptr : found->second;
}

bool CHiveIndex::KeyExists(std::string_view path) const
{
    return m_present.count(path) != 0;
}

const HiveValue* CHiveIndex::FindValue(const HiveKey& key, std::string_view name) const
{
    const auto& values = m_values[std::size_t(&key - m_hive.keys.data())];
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second;
}

int ParseHive(std::string_view text, std::string_view fileName, Hive& hive, std::string& error)
{
    hive.keys.clear();
    // A key line or value may come again; the later one wins. Hashing their
    // names keeps that check from growing with the square of the file.
    // By name hash: the keys' places, and each key's values' places.
    std::unordered_multimap<std::size_t, std::size_t> keyIndex;
    std::vector<std::unordered_multimap<std::size_t, std::size_t>> valueIndex;
    const CHiveIndex::NameHash hashName;
    std::size_t currentIndex = 0;
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());

    // Split into lines first; a final line without its line feed still counts.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }

    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view what = CheckLineBytes(lines[i]);
        if (!what.empty()) {
            error = LineError(fileName, int(i + 1), what);
            return 0;
        }
    }
    if (lines.empty() || TrimRight(lines[0]) != kFirstLine) {
        error = LineError(fileName, 1, "the first line is not REGEDIT4");
        return 0;
    }

    HiveKey* current = nullptr;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        std::string_view line = TrimRight(lines[i]);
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
            const std::size_t hash = hashName(path);
            auto [first, last] = keyIndex.equal_range(hash);
            auto same = std::find_if(first, last,
                [&](const auto& entry) { return EqualsIgnoringCase(hive.keys[entry.second].path, path); });
            if (same != last) {
                currentIndex = same->second;
            } else {
                currentIndex = hive.keys.size();
                keyIndex.emplace(hash, currentIndex);
                hive.keys.push_back(HiveKey { std::string(path), {} });
                valueIndex.emplace_back();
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

        // Byte lists may run on over lines that end in a backslash.
        std::string data(line.substr(pos + 1));
        if (data.starts_with("hex")) {
            while (data.ends_with('\\')) {
                data.pop_back();
                if (++i >= lines.size()) {
                    error = LineError(
                        fileName, lineNumber, "a continued byte list that ends with the file");
                    return 0;
                }
                data += TrimLeft(TrimRight(lines[i]));
            }
        }
        if (!ParseData(data, value, problem)) {
            error = LineError(fileName, lineNumber, problem);
            return 0;
        }
        auto& values = valueIndex[currentIndex];
        const std::size_t hash = hashName(value.name);
        auto [first, last] = values.equal_range(hash);
        auto same = std::find_if(first, last, [&](const auto& entry) {
            return EqualsIgnoringCase(current->values[entry.second].name, value.name);
        });
        if (same != last) {
            HiveValue& existing = current->values[same->second];
            existing.type = value.type;
            existing.data = std::move(value.data);
        } else {
            values.emplace(hash, current->values.size());
            current->values.push_back(std::move(value));
        }
    }
    return 1;
}

std::string FormatHive(const Hive& hive)
{
    std::string out(kFirstLine);
    out += "\n\n";
    for (const HiveKey& key : hive.keys) {
        out += '[';
        out += key.path;
        out += "]\n";
        for (const HiveValue& value : key.values) {
            out += value.name.empty() ? std::string("@") : Quoted(value.name);
            out += '=';
            out += FormatData(value);
            out += '\n';
        }
        out += '\n';
    }
    return out;
}
