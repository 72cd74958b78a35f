// The hive file's text: a REGEDIT4 file that the Windows registry editor can
// import, parsed into keys and typed values and written back.
#pragma once

#include "io/Result.h"
#include "text/AsciiCase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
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

// Places in a list (of keys, of values) found by their names, which compare
// as the registry compares them: without regard to the letter case of A to Z.
// The table keeps each place with its name's hash in one flat array, so it
// allocates nothing per entry, and it holds places rather than pointers, so
// the list may grow while the table is in use.
class CNameTable {
public:
    static constexpr std::size_t kNone = std::size_t(-1);

    // The hash under which a name is found, the same for every letter case.
    static std::size_t Hash(std::string_view name);

    // Makes room for `count` entries at once.
    void Reserve(std::size_t count);

    // The place of the name equal to `name`, whose hash is `hash`, or kNone.
    // `nameAt(place)` gives the name that stands at a place of the list.
    template <class NameAt>
    std::size_t Find(std::string_view name, std::size_t hash, const NameAt& nameAt) const
    {
        if (m_slots.empty())
            return kNone;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.place == kEmpty)
                return kNone;
            if (slot.hash == std::uint32_t(hash) && EqualsIgnoringCase(nameAt(slot.place), name))
                return slot.place;
        }
    }

    // Adds `place`, whose name has the hash `hash` and is not in the table.
    void Add(std::size_t hash, std::size_t place);

private:
    // Eight bytes a slot: the low half of the hash is enough to pass over
    // almost every other name, and no list holds four thousand million.
    static constexpr std::uint32_t kEmpty = std::uint32_t(-1);
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t place = kEmpty;
    };
    void Rehash(std::size_t slotCount);

    std::vector<Slot> m_slots; // a power of two of them, at most half in use
    std::size_t m_count = 0;
};

// The hashed places of a hive's keys, and of each key's values in the
// hive's order of keys.
struct HiveNameTables {
    CNameTable keys;
    std::vector<CNameTable> values;
};

// The tables for `hive` as it stands.
HiveNameTables MakeHiveNameTables(const Hive& hive);

// The hive that the file's text holds, read line by line as a registry editor
// imports it: blank lines, comment lines (starting with ;), blanks around the
// equals sign, CR LF line ends, a leading byte order mark, a comma after the
// last byte of a list and a "name"=- line (a value removed) are taken.
// Anything else that the writer would not produce is refused, naming
// `fileName` and the line, so that a damaged file is never taken for a valid
// one, nor a line read otherwise than a registry editor reads it. The parse
// finds repeated names with the tables of the hive; given `tables`, it leaves
// them there for an index to take over.
Result<Hive> ParseHive(
    std::string_view text, std::string_view fileName, HiveNameTables* tables = nullptr);

// Finds keys and values of a hive that no longer changes by their hashed
// names, so that a hive of many thousand values is searched as fast as a
// small one. The hive must outlive the index and stay unchanged while the
// index is in use.
class CHiveIndex {
public:
    explicit CHiveIndex(const Hive& hive);
    // Takes over `tables`, which ParseHive or MakeHiveNameTables made for
    // `hive`, instead of hashing every name again.
    CHiveIndex(const Hive& hive, HiveNameTables tables);

    // As FindHiveKey, HiveKeyExists and FindHiveValue.
    const HiveKey* FindKey(std::string_view path) const;
    bool KeyExists(std::string_view path) const;
    const HiveValue* FindValue(const HiveKey& key, std::string_view name) const;

private:
    struct NameHash {
        std::size_t operator()(std::string_view name) const { return CNameTable::Hash(name); }
    };
    struct NameEqual {
        bool operator()(std::string_view a, std::string_view b) const
        {
            return EqualsIgnoringCase(a, b);
        }
    };

    const Hive& m_hive;
    HiveNameTables m_tables;
    // Every path at or above a key line, as views of the hive's own texts.
    std::unordered_set<std::string_view, NameHash, NameEqual> m_present;
};
