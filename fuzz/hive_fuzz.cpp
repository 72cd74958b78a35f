// The hive reader. A hive that parses is written back, and that text parses
// to the same keys and values and is written back to the same bytes.
#include "settings/HiveFormat.h"

#include "FuzzCheck.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Hive hive;
    std::string error;
    if (!ParseHive(text, "system.reg", hive, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }

    const std::string written = FormatHive(hive);
    Hive reread;
    FUZZ_CHECK(ParseHive(written, "system.reg", reread, error));
    FUZZ_CHECK(SameHive(hive, reread));
    FUZZ_CHECK(FormatHive(reread) == written);
    return 0;
}
