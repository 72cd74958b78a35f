// The hive file registry: key handles, reading the file, and replacing it
// safely under a lock when a value or key changes.
#include "settings/HiveRegistry.h"

#include "io/AtomicFile.h"
#include "io/Directories.h"
#include "io/FileRead.h"
#include "license/AsciiCase.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::string_view kRootPath = "HKEY_LOCAL_MACHINE";

std::string DirectoryOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The whole hive file; a missing file is no text. Anything but a regular file
// (a FIFO, a device) is refused before it could hold the program up.
Result<std::optional<std::string>> ReadHiveFile(const std::string& path)
{
    Result<std::optional<std::string>> text = ReadFileIfPresent(path);
    if (!text)
        return Fail("cannot read " + path + ": " + text.reason());
    return text;
}

bool CheckKeyName(std::string_view name, std::string& error)
{
    if (name.empty()) {
        error = "a key name cannot be empty";
        return false;
    }
    if (name.find('\\') != std::string_view::npos) {
        error = "a key name cannot hold a backslash: keys are opened one level at a time";
        return false;
    }
    if (name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
        error = "a key name cannot hold a line break or a NUL";
        return false;
    }
    if (!IsUtf8(name)) {
        error = "a key name must be UTF-8 text";
        return false;
    }
    return true;
}

bool CheckValueName(std::string_view name, std::string& error)
{
    if (name.find('\0') != std::string_view::npos) {
        error = "a value name cannot hold a NUL";
        return false;
    }
    if (!IsUtf8(name)) {
        error = "a value name must be UTF-8 text";
        return false;
    }
    return true;
}

std::string ValueLabel(std::string_view name, const std::string& path)
{
    return "the value \"" + std::string(name) + "\" of " + path;
}

// The key's own line, added when the key so far exists only through the keys
// below it (or not at all): it goes just before the first key below it.
HiveKey& KeyLine(Hive& hive, const std::string& path)
{
    if (HiveKey* key = FindHiveKey(hive, path))
        return *key;
    auto at = hive.keys.begin();
    for (; at != hive.keys.end(); ++at) {
        std::string_view keyPath = at->path;
        if (keyPath.size() > path.size() && keyPath[path.size()] == '\\'
            && EqualsIgnoringCase(keyPath.substr(0, path.size()), path))
            break;
    }
    return *hive.keys.insert(at, HiveKey { path, {} });
}

} // namespace

CHiveRegistry::CHiveRegistry(std::string hivePath, LockOptions lock)
    : m_hivePath(std::move(hivePath))
    , m_lock(std::move(lock))
{
}

bool CHiveRegistry::Resolve(RegKey key, Use use, std::string& path, std::string& error) const
{
    if (key == RegKey::kLocalMachine) {
        path = kRootPath;
        return true;
    }
    auto found = m_openKeys.find(static_cast<std::uint32_t>(key));
    if (found == m_openKeys.end()) {
        error = "the key handle is not open";
        return false;
    }
    path = found->second.path;
    const Access access = found->second.access;
    if (access == Access::kQuery && use == Use::kCreateKey) {
        error = path + " was opened for querying; it cannot create keys";
        return false;
    }
    if (access == Access::kQuery && use == Use::kSetValue) {
        error = path + " was opened for querying; it cannot set values";
        return false;
    }
    if (access == Access::kSet && use == Use::kQueryValue) {
        error = path + " was opened for setting values; it cannot query them";
        return false;
    }
    return true;
}

bool CHiveRegistry::ResolveChild(
    RegKey parent, Use use, std::string_view name, std::string& path, std::string& error) const
{
    if (!Resolve(parent, use, path, error) || !CheckKeyName(name, error))
        return false;
    path += '\\';
    path += name;
    return true;
}

RegKey CHiveRegistry::AddHandle(std::string path, Access access)
{
    std::uint32_t id = m_nextKey++;
    while (id == 0 || id == static_cast<std::uint32_t>(RegKey::kLocalMachine)
        || m_openKeys.count(id) != 0)
        id = m_nextKey++;
    m_openKeys.emplace(id, OpenKeyEntry { std::move(path), access });
    return static_cast<RegKey>(id);
}

bool CHiveRegistry::ReadHive(Hive& hive, std::string& error) const
{
    hive.keys.clear();
    if (m_hivePath.empty()) {
        error = "there is no place for the settings: no home directory is known";
        return false;
    }
    Result<std::optional<std::string>> text = ReadHiveFile(m_hivePath);
    if (!text) {
        error = text.reason();
        return false;
    }
    return !text->has_value() || ParseHive(**text, m_hivePath, hive, error) == 1;
}

bool CHiveRegistry::ChangeHive(const std::function<bool(Hive&)>& change, std::string& error)
{
    if (m_hivePath.empty()) {
        error = "there is no place for the settings: no home directory is known";
        return false;
    }
    const std::string dir = DirectoryOf(m_hivePath);
    std::string level;
    if (Result<void> made = MakeDirectories(dir, 0700, &level); !made) {
        error = "cannot create the directory " + level + ": " + made.reason();
        return false;
    }

    // The lock lives in a file of its own: the hive itself is replaced by
    // every change, so a lock on it would not outlast the change.
    const std::string lockPath = m_hivePath + ".lock";
    const Result<CFileDescriptor> lock = LockFile(lockPath, m_lock);
    if (!lock) {
        error = "cannot lock the settings with " + lockPath + ": " + lock.reason();
        return false;
    }

    Result<std::optional<std::string>> text = ReadHiveFile(m_hivePath);
    if (!text) {
        error = text.reason();
        return false;
    }
    Hive hive;
    if (text->has_value() && ParseHive(**text, m_hivePath, hive, error) != 1)
        return false;
    if (!change(hive))
        return true;
    // A link is kept and its file replaced; the owner and permission bits
    // stay, and a hive the user made read-only is not replaced.
    ReplaceOptions options;
    options.newFileMode = 0600;
    if (Result<void> written = ReplaceFile(m_hivePath, FormatHive(hive), options); !written) {
        error = "cannot write " + m_hivePath + ": " + written.reason();
        return false;
    }
    return true;
}

RegStatus CHiveRegistry::OpenKey(
    RegKey parent, std::string_view name, RegKey& key, std::string& error)
{
    key = RegKey::kNone;
    std::string path;
    if (!ResolveChild(parent, Use::kOpenKey, name, path, error))
        return RegStatus::kFailed;
    Hive hive;
    if (!ReadHive(hive, error))
        return RegStatus::kFailed;
    if (!HiveKeyExists(hive, path)) {
        error = "there is no key " + path;
        return RegStatus::kAbsent;
    }
    key = AddHandle(std::move(path), Access::kQuery);
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::CreateKey(
    RegKey parent, std::string_view name, RegKey& key, std::string& error)
{
    key = RegKey::kNone;
    std::string path;
    if (!ResolveChild(parent, Use::kCreateKey, name, path, error))
        return RegStatus::kFailed;
    bool ok = ChangeHive(
        [&path](Hive& hive) {
            if (HiveKeyExists(hive, path))
                return false;
            KeyLine(hive, path);
            return true;
        },
        error);
    if (!ok)
        return RegStatus::kFailed;
    key = AddHandle(std::move(path), Access::kSet);
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::SetValue(RegKey key, std::string_view name, std::uint32_t type,
    std::string_view data, std::string& error)
{
    std::string path;
    if (!Resolve(key, Use::kSetValue, path, error) || !CheckValueName(name, error))
        return RegStatus::kFailed;
    bool ok = ChangeHive(
        [&](Hive& hive) {
            HiveKey& line = KeyLine(hive, path);
            if (HiveValue* value = FindHiveValue(line, name)) {
                if (value->type == type && value->data == data)
                    return false;
                value->type = type;
                value->data = std::string(data);
            } else {
                line.values.push_back(HiveValue { std::string(name), type, std::string(data) });
            }
            return true;
        },
        error);
    return ok ? RegStatus::kOk : RegStatus::kFailed;
}

RegStatus CHiveRegistry::FindValue(
    const std::string& path, std::string_view name, HiveValue& value, std::string& error) const
{
    Hive hive;
    if (!ReadHive(hive, error))
        return RegStatus::kFailed;
    const HiveKey* line = FindHiveKey(hive, path);
    if (!HiveKeyExists(hive, path)) {
        error = "there is no key " + path;
        return RegStatus::kAbsent;
    }
    const HiveValue* found = line == nullptr ? nullptr : FindHiveValue(*line, name);
    if (found == nullptr) {
        error = "there is no " + ValueLabel(name, path);
        return RegStatus::kAbsent;
    }
    value = *found;
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::QueryValueSize(
    RegKey key, std::string_view name, std::size_t& size, std::string& error)
{
    std::string path;
    if (!Resolve(key, Use::kQueryValue, path, error))
        return RegStatus::kFailed;
    HiveValue value;
    RegStatus status = FindValue(path, name, value, error);
    if (status == RegStatus::kOk)
        size = value.data.size();
    return status;
}

RegStatus CHiveRegistry::QueryValue(RegKey key, std::string_view name, std::uint32_t& type,
    char* buffer, std::size_t& size, std::string& error)
{
    std::string path;
    if (!Resolve(key, Use::kQueryValue, path, error))
        return RegStatus::kFailed;
    HiveValue value;
    RegStatus status = FindValue(path, name, value, error);
    if (status != RegStatus::kOk)
        return status;
    if (buffer == nullptr || value.data.size() > size) {
        error = ValueLabel(name, path) + " holds " + std::to_string(value.data.size())
            + " bytes, more than the buffer takes";
        return RegStatus::kFailed;
    }
    std::memcpy(buffer, value.data.data(), value.data.size());
    size = value.data.size();
    type = value.type;
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::ListValueNames(
    RegKey key, std::vector<std::string>& names, std::string& error)
{
    names.clear();
    std::string path;
    if (!Resolve(key, Use::kQueryValue, path, error))
        return RegStatus::kFailed;
    Hive hive;
    if (!ReadHive(hive, error))
        return RegStatus::kFailed;
    if (!HiveKeyExists(hive, path)) {
        error = "there is no key " + path;
        return RegStatus::kAbsent;
    }
    if (const HiveKey* line = FindHiveKey(hive, path)) {
        for (const HiveValue& value : line->values)
            names.push_back(value.name);
    }
    return RegStatus::kOk;
}

void CHiveRegistry::CloseKey(RegKey key)
{
    m_openKeys.erase(static_cast<std::uint32_t>(key));
}

std::string DefaultHivePath()
{
    std::string base;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        base = configHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* entry = ::getpwuid(::geteuid());
            home = entry != nullptr ? entry->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/')
            return {};
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/")
        base.clear();
    return base + "/pellam32/system.reg";
}
