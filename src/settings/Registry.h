// The registry layer: a hierarchy of keys holding named, typed values, reached
// through key handles that carry their access.
#pragma once

#include "io/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An open key. The root is a constant that is always open and never closed;
// every other handle comes from OpenKey or CreateKey and is given back with
// CloseKey.
enum class RegKey : std::uint32_t {
    kNone = 0,
    kLocalMachine = 0x80000002, // the machine part of the registry
};

// Value types, numbered as the registry numbers them. Any other number may be
// stored and read back as well.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// What QueryValue found: the value's type and the length of its data.
struct RegValueInfo {
    std::uint32_t type = kRegNone;
    std::size_t size = 0;
};

// One value of a key as EnumValue gives it.
struct RegValue {
    std::string name;
    std::uint32_t type = kRegNone;
    std::string data;
};

// A missing key or value is no failure: it is what every first run sees, and
// callers fall back on defaults. The operations that look one up give it as
// an empty optional; a failure is something refused or impossible, with its
// reason.
class IRegistry {
public:
    virtual ~IRegistry() = default;

    // Opens the level `name` below `parent` for querying values; none when the
    // level is missing. The new handle can query values and open further
    // levels; it cannot set values or create levels.
    virtual Result<std::optional<RegKey>> OpenKey(RegKey parent, std::string_view name) = 0;

    // Opens the level `name` below `parent` for setting values, creating it when
    // it is missing. `parent` is the root or a handle from CreateKey. The new
    // handle can set values and create further levels; it cannot query values.
    virtual Result<RegKey> CreateKey(RegKey parent, std::string_view name) = 0;

    // Sets the value `name` of `key` to `data` with the given type, replacing
    // any value of that name whatever its letter case.
    virtual Result<void> SetValue(
        RegKey key, std::string_view name, std::uint32_t type, std::string_view data)
        = 0;

    // Removes the value `name` of `key`, whatever its letter case. A value that
    // is not there is not a failure: afterwards it is absent either way.
    virtual Result<void> DeleteValue(RegKey key, std::string_view name) = 0;

    // Makes every change made so far through handles opened for setting
    // lasting, and says whether that worked. A registry may hold changes back
    // until then, or until the last handle opened for setting is closed, and
    // then make them lasting all together or not at all.
    virtual Result<void> FlushKey(RegKey key) = 0;

    // The size in bytes of the data of the value `name`; none when there is
    // no such value.
    virtual Result<std::optional<std::size_t>> QueryValueSize(RegKey key, std::string_view name)
        = 0;

    // Reads the data of the value `name` into `buffer`, which holds `capacity`
    // bytes; none when there is no such value. Fails when the data does not
    // fit.
    virtual Result<std::optional<RegValueInfo>> QueryValue(
        RegKey key, std::string_view name, char* buffer, std::size_t capacity)
        = 0;

    // The value at `index` of `key`, counting from 0 in stored order; none
    // once `index` is past the last value, so that a caller walks the values
    // by counting up until then. Needs a handle opened for querying.
    virtual Result<std::optional<RegValue>> EnumValue(RegKey key, std::size_t index) = 0;

    // Gives back a handle. Closing the root or a handle that is not open does
    // nothing.
    virtual void CloseKey(RegKey key) = 0;
};
