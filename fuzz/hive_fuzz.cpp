// The hive reader. A hive that parses is written back, and that text parses
// to the same keys and values and is written back to the same bytes. Its
// hashed index finds what the plain searches find, in any letter case.
#include "FuzzCheck.h"

#include "settings/HiveFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool SameHive(const Hive& a, const Hive& b)
{
    if (a.keys.size() != b.keys.size())
        return false;
    for (std::size_t k = 0; k < a.keys.size(); ++k) {
        const HiveKey& x = a.keys[k];
        const HiveKey& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (std::size_t v = 0; v < x.values.size(); ++v) {
            if (x.values[v].name != y.values[v].name || x.values[v].type != y.values[v].type
                || x.values[v].data != y.values[v].data)
                return false;
        }
    }
    return true;
}

std::string Flipped(std::string_view text)
{
    std::string flipped(text);
    for (char& c : flipped) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return flipped;
}

void CheckIndex(const Hive& hive)
{
    const CHiveIndex index(hive);
    for (const HiveKey& key : hive.keys) {
        for (const std::string& path : { key.path, Flipped(key.path) }) {
            FUZZ_CHECK(index.FindKey(path) == FindHiveKey(hive, path));
            FUZZ_CHECK(index.KeyExists(path) == HiveKeyExists(hive, path));
        }
        // Every level above a key exists, and so does the same path with
        // one more level only where a key has it.
        for (std::size_t cut = key.path.find('\\'); cut != std::string::npos;
             cut = key.path.find('\\', cut + 1)) {
            const std::string_view above = std::string_view(key.path).substr(0, cut);
            FUZZ_CHECK(index.KeyExists(above) == HiveKeyExists(hive, above));
            FUZZ_CHECK(index.FindKey(above) == FindHiveKey(hive, above));
        }
        const std::string below = key.path + "\\x";
        FUZZ_CHECK(index.KeyExists(below) == HiveKeyExists(hive, below));
        for (const HiveValue& value : key.values) {
            for (const std::string& name : { value.name, Flipped(value.name) })
                FUZZ_CHECK(index.FindValue(key, name) == FindHiveValue(key, name));
        }
        FUZZ_CHECK(index.FindValue(key, "\x01none") == FindHiveValue(key, "\x01none"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result<Hive> parsed = ParseHive(text, "system.reg");
    if (!parsed) {
        FUZZ_CHECK(!parsed.reason().empty() && parsed.failure().line != 0);
        return 0;
    }
    const Hive& hive = *parsed;

    CheckIndex(hive);

    const std::string written = FormatHive(hive);
    const Result<Hive> again = ParseHive(written, "system.reg");
    FUZZ_CHECK(again);
    const Hive& reread = *again;
    FUZZ_CHECK(SameHive(hive, reread));
    FUZZ_CHECK(FormatHive(reread) == written);
    return 0;
}
