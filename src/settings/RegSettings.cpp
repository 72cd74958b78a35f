// The settings store: opening the program's key level by level, reading and
// writing its text values.
#include "settings/RegSettings.h"

#include <algorithm>
#include <cstring>

namespace {

// The texts handed out by ReadValue are kept in an array that grows by this
// many entries whenever it is full.
constexpr std::size_t kReadTextsStep = 10;

// Turns `data`, of a value of `type`, into the text a field reads from it: a
// dword into the decimal number it holds, anything else into its bytes up to
// the first NUL.
void MakeText(std::uint32_t type, std::string& data)
{
    if (type == kRegDword && data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = number * 256 + static_cast<unsigned char>(data[std::size_t(i)]);
        data = std::to_string(number);
        return;
    }
    data.resize(std::min(data.size(), data.find('\0')));
}

// A level that CreateKey made or found, as OpenKey gives one.
Result<std::optional<RegKey>> AsFound(Result<RegKey> key)
{
    if (!key)
        return std::move(key).failure();
    return std::optional<RegKey>(*key);
}

} // namespace

CRegSettings::CRegSettings(IRegistry& registry, std::string_view subKey)
    : m_registry(registry)
    , m_keyPath(kSettingsKeyPath)
{
    m_readTexts.reserve(kReadTextsStep);
    if (!subKey.empty()) {
        m_keyPath += '\\';
        m_keyPath += subKey;
    }
    Open(0);
}

CRegSettings::~CRegSettings()
{
    Close();
    while (!m_readTexts.empty())
        m_readTexts.pop_back();
}

int CRegSettings::Open(int forWriting)
{
    const Result<bool> opened = OpenKey(forWriting != 0);
    return opened && *opened ? 1 : 0;
}

Result<bool> CRegSettings::OpenKey(bool forWriting)
{
    if (m_key != RegKey::kNone)
        return Fail("the settings key is already open");
    if (m_keyPath.empty())
        return Fail("the settings key has no path");
    if (m_keyPath.size() > kMaxKeyPathLength) {
        return Fail(
            "the key path is longer than " + std::to_string(kMaxKeyPathLength) + " characters");
    }

    std::string_view remaining = m_keyPath;
    RegKey current = m_root;
    while (!remaining.empty()) {
        const std::size_t slash = remaining.find('\\');
        const std::string_view level = remaining.substr(0, slash);
        remaining
            = slash == std::string_view::npos ? std::string_view() : remaining.substr(slash + 1);
        Result<std::optional<RegKey>> next = forWriting
            ? AsFound(m_registry.CreateKey(current, level))
            : m_registry.OpenKey(current, level);
        if (current != m_root)
            m_registry.CloseKey(current);
        if (!next)
            return std::move(next).failure();
        if (!*next)
            return false; // a level is missing: nothing has been saved yet
        current = **next;
    }
    m_key = current;
    m_writable = forWriting ? 1 : 0;
    return true;
}

void CRegSettings::EnsureWritable()
{
    if (m_key != RegKey::kNone && m_writable)
        return;
    Close();
    Open(1);
}

Result<void> CRegSettings::CheckHeld(bool forWriting) const
{
    if (m_key == RegKey::kNone)
        return Fail("the settings key is not open");
    if (forWriting && !m_writable)
        return Fail("the settings key was opened for reading only");
    return {};
}

int CRegSettings::WriteValue(std::string_view name, std::string_view text)
{
    return WriteText(name, text) ? 1 : 0;
}

Result<void> CRegSettings::WriteText(std::string_view name, std::string_view text)
{
    if (Result<void> held = CheckHeld(true); !held)
        return held;
    std::string data(text);
    data += '\0';
    return m_registry.SetValue(m_key, name, kRegSz, data);
}

Result<void> CRegSettings::DeleteValue(std::string_view name)
{
    if (Result<void> held = CheckHeld(true); !held)
        return held;
    return m_registry.DeleteValue(m_key, name);
}

Result<void> CRegSettings::Flush()
{
    if (m_key == RegKey::kNone || !m_writable)
        return {};
    return m_registry.FlushKey(m_key);
}

int CRegSettings::ReadValue(std::string_view name, const char*& text)
{
    if (!CheckHeld(false))
        return 0;
    const Result<std::optional<std::size_t>> size = m_registry.QueryValueSize(m_key, name);
    if (!size || !*size)
        return 0;
    // Room for the data and for the spare zero bytes that end the text even
    // when the data holds no NUL; a dword's decimal number needs no more.
    const std::size_t capacity = **size + 10;
    auto buffer = std::make_unique<char[]>(capacity);
    const Result<std::optional<RegValueInfo>> read
        = m_registry.QueryValue(m_key, name, buffer.get(), capacity);
    if (!read || !*read)
        return 0;
    std::string readText(buffer.get(), (*read)->size);
    MakeText((*read)->type, readText);
    std::memcpy(buffer.get(), readText.c_str(), readText.size() + 1);
    if (m_readTexts.size() == m_readTexts.capacity())
        m_readTexts.reserve(m_readTexts.capacity() + kReadTextsStep);
    m_readTexts.push_back(std::move(buffer));
    text = m_readTexts.back().get();
    return 1;
}

Result<std::vector<StoredValue>> CRegSettings::ReadAllValues()
{
    if (Result<void> held = CheckHeld(false); !held)
        return std::move(held).failure();
    // One walk over the values by their places: each is read once, with no
    // search by name.
    std::vector<StoredValue> values;
    for (std::size_t index = 0;; ++index) {
        Result<std::optional<RegValue>> value = m_registry.EnumValue(m_key, index);
        if (!value)
            return std::move(value).failure();
        if (!*value)
            return values; // past the last value
        RegValue& found = **value;
        MakeText(found.type, found.data);
        values.emplace_back(std::move(found.name), std::move(found.data));
    }
}

void CRegSettings::Close()
{
    if (m_key == RegKey::kNone)
        return;
    m_registry.CloseKey(m_key);
    m_key = RegKey::kNone;
}
