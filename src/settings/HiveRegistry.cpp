// The hive file registry: key handles, reading the file, and replacing it
// safely under a lock when a value or key changes.
#include "settings/HiveRegistry.h"

#include "io/AtomicFile.h"
#include "io/Directories.h"
#include "io/FileRead.h"
#include "text/AsciiCase.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

constexpr std::string_view kRootPath = "HKEY_LOCAL_MACHINE";

std::string SystemError(std::string_view what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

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

// Whether `name` holds none of the bytes `forbidden` (which `forbiddenText`
// names) and is UTF-8 text; `kind` says what the name is in the error.
bool CheckNameBytes(std::string_view name, std::string_view kind, std::string_view forbidden,
    std::string_view forbiddenText, std::string& error)
{
    if (name.find_first_of(forbidden) != std::string_view::npos) {
        error = std::string(kind) + " cannot hold " + std::string(forbiddenText);
        return false;
    }
    if (!IsUtf8(name)) {
        error = std::string(kind) + " must be UTF-8 text";
        return false;
    }
    return true;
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
    return CheckNameBytes(
        name, "a key name", std::string_view("\0\r\n", 3), "a line break or a NUL", error);
}

bool CheckValueName(std::string_view name, std::string& error)
{
    return CheckNameBytes(name, "a value name", std::string_view("\0", 1), "a NUL", error);
}

std::string ValueLabel(std::string_view name, std::string_view path)
{
    return "the value \"" + std::string(name) + "\" of " + std::string(path);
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

// Finds the values of the keys that a save changes by their names hashed, so
// that storing many values at once does not search the key once per value.
class CValueFinder {
public:
    HiveValue* Find(HiveKey& key, std::string_view name)
    {
        const std::size_t place = TableOf(key).Find(name, CNameTable::Hash(name),
            [&key](std::size_t v) -> std::string_view { return key.values[v].name; });
        return place == CNameTable::kNone ? nullptr : &key.values[place];
    }

    void Add(HiveKey& key, HiveValue value)
    {
        TableOf(key).Add(CNameTable::Hash(value.name), key.values.size());
        key.values.push_back(std::move(value));
    }

    bool Remove(HiveKey& key, std::string_view name)
    {
        const HiveValue* value = Find(key, name);
        if (value == nullptr)
            return false;
        key.values.erase(key.values.begin() + (value - key.values.data()));
        m_keys.erase(&key); // the values after it moved
        return true;
    }

    // Keys were added, so the keys' places changed.
    void Forget() { m_keys.clear(); }

private:
    CNameTable& TableOf(HiveKey& key)
    {
        auto [at, added] = m_keys.try_emplace(&key);
        if (added) {
            at->second.Reserve(key.values.size());
            for (std::size_t v = 0; v < key.values.size(); ++v)
                at->second.Add(CNameTable::Hash(key.values[v].name), v);
        }
        return at->second;
    }

    std::unordered_map<const HiveKey*, CNameTable> m_keys;
};

} // namespace

CHiveRegistry::CHiveRegistry(std::string hivePath, LockOptions lock)
    : m_hivePath(std::move(hivePath))
    , m_lock(std::move(lock))
{
}

CHiveRegistry::~CHiveRegistry()
{
    std::string ignored;
    Commit(ignored);
}

bool CHiveRegistry::FileIdentity::operator==(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
        && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec
        && mode == other.mode;
}

bool CHiveRegistry::Resolve(RegKey key, Use use, std::string_view& path, std::string& error) const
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
    std::string_view refusal;
    if (access == Access::kQuery && use == Use::kCreateKey)
        refusal = " was opened for querying; it cannot create keys";
    else if (access == Access::kQuery && use == Use::kSetValue)
        refusal = " was opened for querying; it cannot set values";
    else if (access == Access::kQuery && use == Use::kFlush)
        refusal = " was opened for querying; it has no changes to flush";
    else if (access == Access::kSet && use == Use::kQueryValue)
        refusal = " was opened for setting values; it cannot query them";
    if (refusal.empty())
        return true;
    error = std::string(path) + std::string(refusal);
    return false;
}

bool CHiveRegistry::ResolveChild(
    RegKey parent, Use use, std::string_view name, std::string& path, std::string& error) const
{
    std::string_view parentPath;
    if (!Resolve(parent, use, parentPath, error) || !CheckKeyName(name, error))
        return false;
    path = parentPath;
    path += '\\';
    path += name;
    return true;
}

RegKey CHiveRegistry::AddHandle(
    std::string path, Access access, std::shared_ptr<const Snapshot> snapshot)
{
    std::uint32_t id = m_nextKey++;
    while (id == 0 || id == static_cast<std::uint32_t>(RegKey::kLocalMachine)
        || m_openKeys.count(id) != 0)
        id = m_nextKey++;
    m_openKeys.emplace(id, OpenKeyEntry { std::move(path), access, std::move(snapshot) });
    return static_cast<RegKey>(id);
}

bool CHiveRegistry::ReadHive(std::shared_ptr<const Snapshot>& snapshot, std::string& error)
{
    snapshot.reset();
    if (m_hivePath.empty()) {
        error = "there is no place for the settings: no home directory is known";
        return false;
    }
    // The file is looked at before it is read, so that what is kept is never
    // older than the identity it is kept under.
    struct stat info { };
    if (::stat(m_hivePath.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            snapshot = std::make_shared<const Snapshot>(FileIdentity {}, Hive {});
            return true;
        }
        error = SystemError("cannot read", m_hivePath);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = m_hivePath + " is not a regular file";
        return false;
    }
    const FileIdentity identity { info.st_dev, info.st_ino, info.st_size, info.st_mtim,
        info.st_ctim, mode_t(info.st_mode & 07777) };
    if (m_snapshot && m_snapshot->identity == identity) {
        snapshot = m_snapshot;
        return true;
    }
    m_snapshot.reset();

    Result<std::optional<std::string>> text = ReadHiveFile(m_hivePath);
    if (!text) {
        error = text.reason();
        return false;
    }
    Hive hive;
    HiveNameTables tables;
    if (text->has_value() && ParseHive(**text, m_hivePath, hive, error, &tables) != 1)
        return false;
    if (!text->has_value()) {
        // Removed since it was looked at: nothing to keep.
        snapshot = std::make_shared<const Snapshot>(FileIdentity {}, Hive {});
        return true;
    }
    m_snapshot = std::make_shared<const Snapshot>(identity, std::move(hive), std::move(tables));
    snapshot = m_snapshot;
    return true;
}

bool CHiveRegistry::ReadHiveToChange(Hive& hive, bool& exists, mode_t& mode, std::string& error)
{
    std::shared_ptr<const Snapshot> snapshot;
    if (!ReadHive(snapshot, error))
        return false;
    exists = snapshot->identity.inode != 0;
    if (exists)
        mode = snapshot->identity.mode;
    hive = snapshot->hive;
    return true;
}

bool CHiveRegistry::ChangeHive(const std::function<bool(Hive&)>& change, std::string& error)
{
    if (m_hivePath.empty()) {
        error = "there is no place for the settings: no home directory is known";
        return false;
    }
    const std::string dir = DirectoryOf(m_hivePath);
    std::string level;
    if (Result<void> made = MakeDirectories(dir, 0700, &level, NewOwner::kFolderOwner); !made) {
        error = "cannot create the directory " + level + ": " + made.reason();
        return false;
    }

    // The lock lives in a file of its own: the hive itself is replaced by
    // every change, so a lock on it would not outlast the change.
    const std::string lockPath = m_hivePath + ".lock";
    const Result<CFileDescriptor> lock = LockFile(lockPath, m_lock);
    if (!lock) {
        error = "cannot take the lock " + lockPath + ": " + lock.reason();
        return false;
    }

    bool exists = false;
    mode_t mode = 0600;
    Hive hive;
    if (!ReadHiveToChange(hive, exists, mode, error))
        return false;
    if (!change(hive))
        return true;
    m_snapshot.reset();
    // A link is kept and its file replaced; the owner and permission bits
    // stay, and a hive the user made read-only is not replaced.
    ReplaceOptions options;
    options.newFileMode = 0600;
    options.callerHoldsLock = true;
    options.newOwner = NewOwner::kFolderOwner;
    if (Result<void> written = ReplaceFile(m_hivePath, FormatHive(hive), options); !written) {
        error = "cannot write " + m_hivePath + ": " + written.reason();
        return false;
    }
    // Still under the lock, so the file is the one just written: keep its parse
    // for the reads and changes that follow.
    struct stat info { };
    if (::stat(m_hivePath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        m_snapshot = std::make_shared<const Snapshot>(
            FileIdentity { info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim,
                mode_t(info.st_mode & 07777) },
            std::move(hive));
    }
    return true;
}

bool CHiveRegistry::HoldsSetHandles() const
{
    for (const auto& [id, entry] : m_openKeys) {
        if (entry.access == Access::kSet)
            return true;
    }
    return false;
}

bool CHiveRegistry::Commit(std::string& error)
{
    if (m_pending.empty())
        return true;
    // Taken out first: a failed save is reported once and not tried again.
    std::vector<PendingChange> changes;
    changes.swap(m_pending);
    return ChangeHive(
        [&changes](Hive& hive) {
            CValueFinder values;
            bool changed = false;
            for (const PendingChange& change : changes) {
                switch (change.kind) {
                case PendingChange::Kind::kCreateKey:
                    if (!HiveKeyExists(hive, change.path)) {
                        KeyLine(hive, change.path);
                        values.Forget();
                        changed = true;
                    }
                    break;
                case PendingChange::Kind::kSetValue: {
                    const std::size_t before = hive.keys.size();
                    HiveKey& line = KeyLine(hive, change.path);
                    if (hive.keys.size() != before)
                        values.Forget(); // the keys moved
                    if (HiveValue* value = values.Find(line, change.name)) {
                        if (value->type != change.type || value->data != change.data) {
                            value->type = change.type;
                            value->data = change.data;
                            changed = true;
                        }
                    } else {
                        values.Add(
                            line, HiveValue { change.name, change.type, change.data });
                        changed = true;
                    }
                    break;
                }
                case PendingChange::Kind::kDeleteValue:
                    if (HiveKey* line = FindHiveKey(hive, change.path)) {
                        if (values.Remove(*line, change.name))
                            changed = true;
                    }
                    break;
                }
            }
            return changed;
        },
        error);
}

RegStatus CHiveRegistry::OpenKey(
    RegKey parent, std::string_view name, RegKey& key, std::string& error)
{
    key = RegKey::kNone;
    std::string path;
    if (!ResolveChild(parent, Use::kOpenKey, name, path, error))
        return RegStatus::kFailed;
    std::shared_ptr<const Snapshot> snapshot;
    if (!ReadHive(snapshot, error))
        return RegStatus::kFailed;
    if (!snapshot->index.KeyExists(path)) {
        error = "there is no key " + path;
        return RegStatus::kAbsent;
    }
    const HiveKey* line = snapshot->index.FindKey(path);
    key = AddHandle(std::move(path), Access::kQuery, std::move(snapshot));
    m_openKeys[static_cast<std::uint32_t>(key)].line = line;
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::CreateKey(
    RegKey parent, std::string_view name, RegKey& key, std::string& error)
{
    key = RegKey::kNone;
    std::string path;
    if (!ResolveChild(parent, Use::kCreateKey, name, path, error))
        return RegStatus::kFailed;
    if (m_hivePath.empty()) {
        error = "there is no place for the settings: no home directory is known";
        return RegStatus::kFailed;
    }
    // The key is made with the other changes; what would make them fail for
    // certain is said now, as opening a key for writing would.
    const std::string dir = DirectoryOf(m_hivePath);
    struct stat info { };
    if (::stat(dir.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        error = dir + " is not a directory";
        return RegStatus::kFailed;
    }
    std::shared_ptr<const Snapshot> snapshot;
    if (!ReadHive(snapshot, error))
        return RegStatus::kFailed;
    m_pending.push_back(PendingChange { PendingChange::Kind::kCreateKey, path, {}, 0, {} });
    key = AddHandle(std::move(path), Access::kSet);
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::SetValue(RegKey key, std::string_view name, std::uint32_t type,
    std::string_view data, std::string& error)
{
    std::string_view path;
    if (!Resolve(key, Use::kSetValue, path, error) || !CheckValueName(name, error))
        return RegStatus::kFailed;
    m_pending.push_back(PendingChange { PendingChange::Kind::kSetValue, std::string(path),
        std::string(name), type, std::string(data) });
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::DeleteValue(RegKey key, std::string_view name, std::string& error)
{
    std::string_view path;
    if (!Resolve(key, Use::kSetValue, path, error) || !CheckValueName(name, error))
        return RegStatus::kFailed;
    m_pending.push_back(PendingChange {
        PendingChange::Kind::kDeleteValue, std::string(path), std::string(name), 0, {} });
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::FlushKey(RegKey key, std::string& error)
{
    std::string_view path;
    if (!Resolve(key, Use::kFlush, path, error))
        return RegStatus::kFailed;
    return Commit(error) ? RegStatus::kOk : RegStatus::kFailed;
}

RegStatus CHiveRegistry::KeyLineOf(RegKey key, std::string_view path,
    std::shared_ptr<const Snapshot>& snapshot, const HiveKey*& line, std::string& error)
{
    auto open = m_openKeys.find(static_cast<std::uint32_t>(key));
    if (open != m_openKeys.end() && open->second.snapshot) {
        // Found when the handle was opened; its key exists in that snapshot.
        snapshot = open->second.snapshot;
        line = open->second.line;
        return RegStatus::kOk;
    }
    if (!ReadHive(snapshot, error))
        return RegStatus::kFailed;
    if (!snapshot->index.KeyExists(path)) {
        error = "there is no key " + std::string(path);
        return RegStatus::kAbsent;
    }
    line = snapshot->index.FindKey(path);
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::FindValue(RegKey key, std::string_view name, std::string_view& path,
    std::shared_ptr<const Snapshot>& snapshot, const HiveValue*& value, std::string& error)
{
    if (!Resolve(key, Use::kQueryValue, path, error))
        return RegStatus::kFailed;
    const HiveKey* line = nullptr;
    if (RegStatus status = KeyLineOf(key, path, snapshot, line, error); status != RegStatus::kOk)
        return status;
    value = line == nullptr ? nullptr : snapshot->index.FindValue(*line, name);
    if (value == nullptr) {
        error = "there is no " + ValueLabel(name, path);
        return RegStatus::kAbsent;
    }
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::QueryValueSize(
    RegKey key, std::string_view name, std::size_t& size, std::string& error)
{
    std::string_view path;
    std::shared_ptr<const Snapshot> snapshot;
    const HiveValue* value = nullptr;
    RegStatus status = FindValue(key, name, path, snapshot, value, error);
    if (status == RegStatus::kOk)
        size = value->data.size();
    return status;
}

RegStatus CHiveRegistry::QueryValue(RegKey key, std::string_view name, std::uint32_t& type,
    char* buffer, std::size_t& size, std::string& error)
{
    std::string_view path;
    std::shared_ptr<const Snapshot> snapshot;
    const HiveValue* value = nullptr;
    RegStatus status = FindValue(key, name, path, snapshot, value, error);
    if (status != RegStatus::kOk)
        return status;
    if (buffer == nullptr || value->data.size() > size) {
        error = ValueLabel(name, path) + " holds " + std::to_string(value->data.size())
            + " bytes, more than the buffer takes";
        return RegStatus::kFailed;
    }
    std::memcpy(buffer, value->data.data(), value->data.size());
    size = value->data.size();
    type = value->type;
    return RegStatus::kOk;
}

RegStatus CHiveRegistry::EnumValue(RegKey key, std::size_t index, std::string& name,
    std::uint32_t& type, std::string& data, std::string& error)
{
    std::string_view path;
    if (!Resolve(key, Use::kQueryValue, path, error))
        return RegStatus::kFailed;
    std::shared_ptr<const Snapshot> snapshot;
    const HiveKey* line = nullptr;
    if (RegStatus status = KeyLineOf(key, path, snapshot, line, error); status != RegStatus::kOk)
        return status;
    if (line == nullptr || index >= line->values.size()) {
        error = std::string(path) + " has no value number " + std::to_string(index);
        return RegStatus::kAbsent;
    }
    const HiveValue& value = line->values[index];
    name = value.name;
    type = value.type;
    data = value.data;
    return RegStatus::kOk;
}

void CHiveRegistry::CloseKey(RegKey key)
{
    if (m_openKeys.erase(static_cast<std::uint32_t>(key)) == 0)
        return;
    // Closing the last handle that could change the file makes its changes;
    // a caller that wants to know whether that worked flushes first.
    if (!HoldsSetHandles()) {
        std::string ignored;
        Commit(ignored);
    }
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
