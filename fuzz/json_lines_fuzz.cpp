// The JSON Lines input of `make`, composed into one licence window.
#include "EntryInputFuzz.h"

#include "cli/JsonLinesReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CJsonLinesReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
    ComposeEveryEntry(reader);
    return 0;
}
