// The CSV input of `make`, composed into one licence window.
#include "EntryInputFuzz.h"

#include "cli/CsvReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CCsvReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
    ComposeEveryEntry(reader);
    return 0;
}
