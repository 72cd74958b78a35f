// The settings store: the program's registry key with its named text values,
// and the defaults the Advanced page falls back on.
#pragma once

#include "io/Result.h"
#include "settings/Registry.h"
#include "text/AsciiCase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The program's key below HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kSettingsKeyPath = "Software\\Harwick Software Inc.\\Pellam32";

// The longest key path the store opens, as the registry allows.
inline constexpr std::size_t kMaxKeyPathLength = 259;

// The feature version of an entry when none is stored.
inline constexpr char kDefaultVersion[] = "1.000";

struct DefaultSettingRow {
    const char* name; // null ends the table
    const char* text;
};

// The Advanced page's values with their defaults; the Optional page's values
// have no row.
inline constexpr DefaultSettingRow kDefaultSettings[] = {
    { "Start Date", "" },
    { "Vendor Data", "" },
    { "Version", kDefaultVersion },
    { "License Sharing", "" },
    { nullptr, nullptr },
};

// The default text of the first row named `name` in any letter case; none when
// no row has that name.
constexpr std::optional<std::string_view> DefaultSetting(std::string_view name)
{
    for (const DefaultSettingRow* row = kDefaultSettings; row->name != nullptr; ++row) {
        if (EqualsIgnoringCase(row->name, name))
            return std::string_view(row->text);
    }
    return std::nullopt;
}

// One stored value as the form and the command line take it: its name and
// its text. The text of a string value is its data up to the first NUL; a
// dword is the decimal number it holds ("27000" for dword:00006978), as a
// field that expects text reads it; any other value is its raw bytes up to
// the first NUL.
struct StoredValue {
    std::string name;
    std::string text;
};

// A short-lived store object: made on the program's key, opened for reading at
// once, used for a handful of values and destroyed before the operation that
// made it returns.
class CRegSettings {
public:
    // Opens the key for reading; a key that cannot be opened leaves the store
    // closed without complaint (OpenKey says why). An empty `subKey` means
    // none.
    explicit CRegSettings(IRegistry& registry, std::string_view subKey = {});
    ~CRegSettings();

    CRegSettings(const CRegSettings&) = delete;
    CRegSettings& operator=(const CRegSettings&) = delete;

    // Opens the key level by level, for writing (creating missing levels) or for
    // reading. Returns 1 when opened, 0 when a key is already held, the path is
    // empty or too long, or a level cannot be opened.
    int Open(int forWriting);

    // As Open, saying why not: true when opened, false when opening for
    // reading found no key (nothing has been saved yet), otherwise the
    // failure.
    Result<bool> OpenKey(bool forWriting);

    // Makes sure the store holds the key opened for writing; when that fails the
    // store is closed and every WriteValue returns 0.
    void EnsureWritable();

    // Sets `name` to `text` as a string value whose data counts the ending NUL.
    // Returns 1 when written, 0 when the store is not open for writing or the
    // registry refuses.
    int WriteValue(std::string_view name, std::string_view text);

    // As WriteValue, with the reason of a refusal.
    Result<void> WriteText(std::string_view name, std::string_view text);

    // Removes `name` from the key, so that readers fall back on its default.
    // A value that is not there is no failure.
    Result<void> DeleteValue(std::string_view name);

    // Makes every write and removal made through the store so far lasting,
    // all together: after a crash the key holds all of them or none. Closing
    // the store does the same without a result.
    Result<void> Flush();

    // Reads `name`: on 1, `text` points at the value's text (see StoredValue),
    // owned by the store and valid until the store is destroyed. 0 when the
    // store is not open for reading or the value is absent or unreadable.
    int ReadValue(std::string_view name, const char*& text);

    // Every value of the key with its text, in stored order. The texts are
    // copies: however many values the key holds, none is added to the texts
    // the store hands out. Fails when the store is not open for reading or
    // the registry cannot read them.
    Result<std::vector<StoredValue>> ReadAllValues();

    // Closes the key if one is held.
    void Close();

    // True while a key is held.
    bool IsOpen() const { return m_key != RegKey::kNone; }

private:
    // Whether a key is held, and opened for writing when `forWriting`.
    Result<void> CheckHeld(bool forWriting) const;

    IRegistry& m_registry;
    std::vector<std::unique_ptr<char[]>> m_readTexts;
    std::string m_keyPath;
    RegKey m_key = RegKey::kNone;
    const RegKey m_root = RegKey::kLocalMachine;
    std::int32_t m_writable = 0;
};
