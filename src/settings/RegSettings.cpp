// The settings store: opening the program's key level by level, reading and
// writing its text values, and the defaults table.
#include "settings/RegSettings.h"

#include "license/AsciiCase.h"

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

int CRegSettings::WriteValue(std::string_view name, std::string_view text)
{
    if (m_key == RegKey::kNone || !m_writable) {
        NoteFailure(RegStatus::kFailed,
            m_key == RegKey::kNone ? "the settings key is not open"
                                   : "the settings key was opened for reading only");
        return 0;
    }
    std::string data(text);
    data += '\0';
    std::string error;
    RegStatus status = m_registry.SetValue(m_key, name, kRegSz, data, error);
    if (status != RegStatus::kOk) {
        NoteFailure(status, std::move(error));
        return 0;
    }
    return 1;
}

int CRegSettings::DeleteValue(std::string_view name)
{
    if (m_key == RegKey::kNone || !m_writable) {
        NoteFailure(RegStatus::kFailed,
            m_key == RegKey::kNone ? "the settings key is not open"
                                   : "the settings key was opened for reading only");
        return 0;
    }
    std::string error;
    RegStatus status = m_registry.DeleteValue(m_key, name, error);
    if (status != RegStatus::kOk) {
        NoteFailure(status, std::move(error));
        return 0;
    }
    return 1;
}

int CRegSettings::Flush()
{
    if (m_key == RegKey::kNone || !m_writable)
        return 1;
    std::string error;
    RegStatus status = m_registry.FlushKey(m_key, error);
    if (status != RegStatus::kOk) {
        NoteFailure(status, std::move(error));
        return 0;
    }
    return 1;
}

int CRegSettings::ReadValue(std::string_view name, const char*& text)
{
    if (m_key == RegKey::kNone) {
        NoteFailure(RegStatus::kFailed, "the settings key is not open");
        return 0;
    }
    std::size_t size = 0;
    std::string error;
    RegStatus status = m_registry.QueryValueSize(m_key, name, size, error);
    if (status != RegStatus::kOk) {
        NoteFailure(status, std::move(error));
        return 0;
    }
    // The spare zero bytes end the text even when the data holds no NUL.
    std::size_t capacity = size + 10;
    auto buffer = std::make_unique<char[]>(capacity);
    std::uint32_t type = kRegNone;
    status = m_registry.QueryValue(m_key, name, type, buffer.get(), capacity, error);
    if (status != RegStatus::kOk) {
        NoteFailure(status, std::move(error));
        return 0;
    }
    if (m_readTexts.size() == m_readTexts.capacity())
        m_readTexts.reserve(m_readTexts.capacity() + kReadTextsStep);
    m_readTexts.push_back(std::move(buffer));
    text = m_readTexts.back().get();
    return 1;
}

int CRegSettings::ReadValueNames(std::vector<std::string>& names)
{
    names.clear();
    if (m_key == RegKey::kNone) {
        NoteFailure(RegStatus::kFailed, "the settings key is not open");
        return 0;
    }
    std::string error;
    RegStatus status = m_registry.ListValueNames(m_key, names, error);
    if (status != RegStatus::kOk) {
        NoteFailure(status, std::move(error));
        return 0;
    }
    return 1;
}

int CRegSettings::ReadAllValues(std::vector<std::pair<std::string, std::string>>& values)
{
    values.clear();
    std::vector<std::string> names;
    if (!ReadValueNames(names))
        return 0;
    values.reserve(names.size());
    std::string buffer;
    for (std::string& name : names) {
        std::size_t size = 0;
        std::string error;
        RegStatus status = m_registry.QueryValueSize(m_key, name, size, error);
        std::uint32_t type = kRegNone;
        if (status == RegStatus::kOk) {
            buffer.resize(size);
            status = m_registry.QueryValue(m_key, name, type, buffer.data(), size, error);
        }
        if (status == RegStatus::kAbsent)
            continue; // removed since the names were read
        if (status != RegStatus::kOk) {
            NoteFailure(status, std::move(error));
            values.clear();
            return 0;
        }
        buffer.resize(size);
        std::string text = buffer.substr(0, buffer.find('\0'));
        values.emplace_back(std::move(name), std::move(text));
    }
    return 1;
}

void CRegSettings::Close()
{
    if (m_key == RegKey::kNone)
        return;
    m_registry.CloseKey(m_key);
    m_key = RegKey::kNone;
}
