// The registry layer: a hierarchy of keys holding named, typed values, reached
// through key handles that carry their access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// What an operation came to. A missing key or value is not a failure: it is
// what every first run sees, and callers fall back on defaults.
enum class RegStatus {
    kOk,
    kAbsent, // the key or value does not exist; `error` names it
    kFailed, // refused or impossible; `error` says why
};

class IRegistry {
public:
    virtual ~IRegistry() = default;

    // Opens the level `name` below `parent` for querying values. A missing level
    // is absent. The new handle can query values and open further levels; it
    // cannot set values or create levels.
    virtual RegStatus OpenKey(RegKey parent, std::string_view name, RegKey& key, std::string& error)
        = 0;

    // Opens the level `name` below `parent` for setting values, creating it when
    // it is missing. `parent` is the root or a handle from CreateKey. The new
    // handle can set values and create further levels; it cannot query values.
    virtual RegStatus CreateKey(
        RegKey parent, std::string_view name, RegKey& key, std::string& error)
        = 0;

    // Sets the value `name` of `key` to `data` with the given type, replacing
    // any value of that name whatever its letter case.
    virtual RegStatus SetValue(RegKey key, std::string_view name, std::uint32_t type,
        std::string_view data, std::string& error)
        = 0;

    // Removes the value `name` of `key`, whatever its letter case. A value that
    // is not there is not a failure: afterwards it is absent either way.
    virtual RegStatus DeleteValue(RegKey key, std::string_view name, std::string& error) = 0;

    // Makes every change made so far through handles opened for setting
    // lasting, and says whether that worked. A registry may hold changes back
    // until then, or until the last handle opened for setting is closed, and
    // then make them lasting all together or not at all.
    virtual RegStatus FlushKey(RegKey key, std::string& error) = 0;

    // The size in bytes of the data of the value `name`.
    virtual RegStatus QueryValueSize(
        RegKey key, std::string_view name, std::size_t& size, std::string& error)
        = 0;

    // Reads the data of the value `name` into `buffer`, whose capacity `size`
    // gives on entry; on success `size` is the data's length and `type` its
    // type. Fails when the data does not fit.
    virtual RegStatus QueryValue(RegKey key, std::string_view name, std::uint32_t& type,
        char* buffer, std::size_t& size, std::string& error)
        = 0;

    // The value at `index` of `key`, counting from 0 in stored order: its
    // name, type and data. Absent once `index` is past the last value, so
    // that a caller walks the values by counting up until then. Needs a
    // handle opened for querying.
    virtual RegStatus EnumValue(RegKey key, std::size_t index, std::string& name,
        std::uint32_t& type, std::string& data, std::string& error)
        = 0;

    // Gives back a handle. Closing the root or a handle that is not open does
    // nothing.
    virtual void CloseKey(RegKey key) = 0;
};
