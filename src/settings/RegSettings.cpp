// The settings store: opening the program's key level by level, reading and
// writing its text values, and the defaults table.
#include "settings/RegSettings.h"

#include "text/AsciiCase.h"

#include <algorithm>

namespace {

// The texts handed out by ReadValue are kept in an array that grows by this
// many entries whenever it is full.
constexpr std::size_t kReadTextsStep = 10;

} // namespace

std::optional<std::string_view> DefaultSetting(std::string_view name)
{
    for (const DefaultSettingRow* row = kDefaultSettings; row->name != nullptr; ++row) {
        if (EqualsIgnoringCase(row->name, name))
            return std::string_view(row->text);
    }
    return std::nullopt;
}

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

void CRegSettings::NoteFailure(RegStatus status, std::string reason)
{
    m_lastError = std::move(reason);
    m_lastAbsent = status == RegStatus::kAbsent;
}

int CRegSettings::Open(int forWriting)
{
    if (m_key != RegKey::kNone) {
        NoteFailure(RegStatus::kFailed, "the settings key is already open");
        return 0;
    }
    if (m_keyPath.empty()) {
        NoteFailure(RegStatus::kFailed, "the settings key has no path");
        return 0;
    }
    if (m_keyPath.size() > kMaxKeyPathLength) {
        NoteFailure(RegStatus::kFailed,
            "the key path is longer than " + std::to_string(kMaxKeyPathLength) + " characters");
        return 0;
    }

    std::string_view remaining = m_keyPath;
    RegKey current = m_root;
    while (!remaining.empty()) {
        std::size_t slash = remaining.find('\\');
        std::string_view level = remaining.substr(0, slash);
        remaining
            = slash == std::string_view::npos ? std::string_view() : remaining.substr(slash + 1);
        RegKey next = RegKey::kNone;
        std::string error;
        RegStatus status = forWriting ? m_registry.CreateKey(current, level, next, error)
                                      : m_registry.OpenKey(current, level, next, error);
        if (current != m_root)
            m_registry.CloseKey(current);
        if (status != RegStatus::kOk) {
            NoteFailure(status, std::move(error));
            return 0;
        }
        current = next;
    }
    m_key = current;
    m_writable = forWriting ? 1 : 0;
    return 1;
}

void CRegSettings::EnsureWritable()
{
    if (m_key != RegKey::kNone && m_writable)
        return;
    Close();
    Open(1);
}

bool CRegSettings::CheckHeld(bool forWriting)
{
    if (m_key == RegKey::kNone) {
        NoteFailure(RegStatus::kFailed, "the settings key is not open");
        return false;
    }
    if (forWriting && !m_writable) {
        NoteFailure(RegStatus::kFailed, "the settings key was opened for reading only");
        return false;
    }
    return true;
}

int CRegSettings::Succeeded(RegStatus status, std::string& error)
{
    if (status == RegStatus::kOk)
        return 1;
    NoteFailure(status, std::move(error));
    return 0;
}

int CRegSettings::WriteValue(std::string_view name, std::string_view text)
{
    if (!CheckHeld(true))
        return 0;
    std::string data(text);
    data += '\0';
    std::string error;
    return Succeeded(m_registry.SetValue(m_key, name, kRegSz, data, error), error);
}

int CRegSettings::DeleteValue(std::string_view name)
{
    if (!CheckHeld(true))
        return 0;
    std::string error;
    return Succeeded(m_registry.DeleteValue(m_key, name, error), error);
}

int CRegSettings::Flush()
{
    if (m_key == RegKey::kNone || !m_writable)
        return 1;
    std::string error;
    return Succeeded(m_registry.FlushKey(m_key, error), error);
}

int CRegSettings::ReadValue(std::string_view name, const char*& text)
{
    if (!CheckHeld(false))
        return 0;
    std::size_t size = 0;
    std::string error;
    if (!Succeeded(m_registry.QueryValueSize(m_key, name, size, error), error))
        return 0;
    // The spare zero bytes end the text even when the data holds no NUL.
    std::size_t capacity = size + 10;
    auto buffer = std::make_unique<char[]>(capacity);
    std::uint32_t type = kRegNone;
    if (!Succeeded(m_registry.QueryValue(m_key, name, type, buffer.get(), capacity, error), error))
        return 0;
    if (m_readTexts.size() == m_readTexts.capacity())
        m_readTexts.reserve(m_readTexts.capacity() + kReadTextsStep);
    m_readTexts.push_back(std::move(buffer));
    text = m_readTexts.back().get();
    return 1;
}

int CRegSettings::ReadAllValues(std::vector<StoredValue>& values)
{
    values.clear();
    if (!CheckHeld(false))
        return 0;
    // One walk over the values by their places: each is read once, with no
    // search by name, straight into its place in `values`.
    std::uint32_t type = kRegNone;
    std::string error;
    for (std::size_t index = 0;; ++index) {
        StoredValue& value = values.emplace_back();
        const RegStatus status
            = m_registry.EnumValue(m_key, index, value.name, type, value.text, error);
        if (status != RegStatus::kOk)
            values.pop_back();
        if (status == RegStatus::kAbsent)
            return 1; // past the last value
        if (!Succeeded(status, error)) {
            values.clear();
            return 0;
        }
        value.text.resize(std::min(value.text.size(), value.text.find('\0')));
    }
}

void CRegSettings::Close()
{
    if (m_key == RegKey::kNone)
        return;
    m_registry.CloseKey(m_key);
    m_key = RegKey::kNone;
}
