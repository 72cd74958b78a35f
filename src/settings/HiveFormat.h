// The hive file's text: a REGEDIT4 file that the Windows registry editor can
// import, parsed into keys and typed values and written back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct HiveValue {
    std::string name; // empty for the key's default value, written as @
    std::uint32_t type = 0;
    std::string data; // the raw bytes; a string value ends in its NUL
};

struct HiveKey {
    std::string path; // the full path, root first: HKEY_LOCAL_MACHINE\Software
    std::vector<HiveValue> values;
};

// The keys in file order. A key stands in the list when it has a line of its
// own; a key is also present when only a key below it has a line.
struct Hive {
    std::vector<HiveKey> keys;
};

// Fills `hive` from the file's text. Returns 1, or 0 with `error` naming
// `fileName`, the line and what is wrong with it. Anything the writer would not
// produce, other than blank lines, CR LF line ends and a leading byte order
// mark, is refused so that a damaged file is never taken for a valid one.
int ParseHive(std::string_view text, std::string_view fileName, Hive& hive, std::string& error);

// The file's text for `hive`: "REGEDIT4", a blank line, then each key's line
// and its values followed by a blank line.
std::string FormatHive(const Hive& hive);

// The key whose own line has exactly `path`, or null.
HiveKey* FindHiveKey(Hive& hive, std::string_view path);
const HiveKey* FindHiveKey(const Hive& hive, std::string_view path);

// True when `path` has a line of its own or lies above a key that has one.
bool HiveKeyExists(const Hive& hive, std::string_view path);

// The value of `key` named `name`, or null.
HiveValue* FindHiveValue(HiveKey& key, std::string_view name);
const HiveValue* FindHiveValue(const HiveKey& key, std::string_view name);

// Finds keys and values of a hive that no longer changes by hashing their
// names in lower case, as the registry compares them, so that a hive of many
// thousand values is searched as fast as a small one. The hive must outlive
// the index and stay unchanged while the index is in use.
class CHiveIndex {
public:
    explicit CHiveIndex(const Hive& hive);

    // As FindHiveKey, HiveKeyExists and FindHiveValue.
    const HiveKey* FindKey(std::string_view path) const;
    bool KeyExists(std::string_view path) const;
    const HiveValue* FindValue(const HiveKey& key, std::string_view name) const;

    // Hashes and compares names as the registry does, without regard to the
    // letter case of A to Z.
    struct NameHash {
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        bool operator()(std::string_view a, std::string_view b) const;
    };

private:
    // The names are views of the hive's own texts, which do not move.
    template <class T>
    using NameMap = std::unordered_map<std::string_view, T, NameHash, NameEqual>;

    const Hive& m_hive;
    NameMap<const HiveKey*> m_keys; // every key line by its path
    NameMap<bool> m_present; // every path at or above a key line
    std::vector<NameMap<const HiveValue*>> m_values; // by key, as the hive orders them
};

// `text` with A to Z turned into a to z.
std::string AsciiLowered(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);
