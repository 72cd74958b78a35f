// The hive file registry: key handles, reading the file, and replacing it
// safely under a lock when a value or key changes.
#include "settings/HiveRegistry.h"

#include "io/AtomicFile.h"
#include "io/Directories.h"
#include "io/FileRead.h"
#include "text/AsciiCase.h"
#include "text/Printable.h"
#include "text/Utf8.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

constexpr std::string_view kRootPath = "HKEY_LOCAL_MACHINE";

constexpr char kNoHome[] = "there is no place for the settings: no home directory is known";

// A failure about the file (or directory) at `path`.
Failure FileFailure(const std::string& path, std::string reason)
{
    Failure failure = Fail(std::move(reason));
    failure.file = path;
    return failure;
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

// Whether `name` holds none of the bytes `forbidden` (which `forbiddenText`
// names) and is UTF-8 text; `kind` says what the name is in the failure.
Result<void> CheckNameBytes(std::string_view name, std::string_view kind,
    std::string_view forbidden, std::string_view forbiddenText)
{
    if (name.find_first_of(forbidden) != std::string_view::npos)
        return Fail(std::string(kind) + " cannot hold " + std::string(forbiddenText));
    if (!IsUtf8(name))
        return Fail(std::string(kind) + " must be UTF-8 text");
    return {};
}

Result<void> CheckKeyName(std::string_view name)
{
    if (name.empty())
        return Fail("a key name cannot be empty");
    if (name.find('\\') != std::string_view::npos)
        return Fail("a key name cannot hold a backslash: keys are opened one level at a time");
    return CheckNameBytes(
        name, "a key name", std::string_view("\0\r\n", 3), "a line break or a NUL");
}

Result<void> CheckValueName(std::string_view name)
{
    return CheckNameBytes(name, "a value name", std::string_view("\0", 1), "a NUL");
}

std::string ValueLabel(std::string_view name, std::string_view path)
{
    return "the value " + Quote(name) + " of " + Printable(path);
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
    // Nobody is left to be told of a failure here.
    static_cast<void>(Commit());
}

bool CHiveRegistry::FileIdentity::operator==(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
        && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec
        && mode == other.mode;
}

Result<std::string_view> CHiveRegistry::Resolve(RegKey key, Use use) const
{
    if (key == RegKey::kLocalMachine)
        return kRootPath;
    auto found = m_openKeys.find(static_cast<std::uint32_t>(key));
    if (found == m_openKeys.end())
        return Fail("the key handle is not open");
    const std::string_view path = found->second.path;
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
        return path;
    return Fail(Printable(path) + std::string(refusal));
}

Result<std::string> CHiveRegistry::ResolveChild(RegKey parent, Use use, std::string_view name) const
{
    const Result<std::string_view> parentPath = Resolve(parent, use);
    if (!parentPath)
        return parentPath.failure();
    if (Result<void> checked = CheckKeyName(name); !checked)
        return std::move(checked).failure();
    std::string path(*parentPath);
    path += '\\';
    path += name;
    return path;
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

Result<std::shared_ptr<const CHiveRegistry::Snapshot>> CHiveRegistry::ReadHive()
{
    if (m_hivePath.empty())
        return Fail(kNoHome);
    // The file is looked at before it is read, so that what is kept is never
    // older than the identity it is kept under.
    struct stat info { };
    if (::stat(m_hivePath.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::make_shared<const Snapshot>(FileIdentity {}, Hive {});
        return FileFailure(m_hivePath, std::string("cannot be read: ") + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        return FileFailure(m_hivePath, "not a regular file, so it cannot hold the settings");
    const FileIdentity identity { info.st_dev, info.st_ino, info.st_size, info.st_mtim,
        info.st_ctim, mode_t(info.st_mode & 07777) };
    if (m_snapshot && m_snapshot->identity == identity)
        return m_snapshot;
    m_snapshot.reset();

    // Anything but a regular file (a FIFO, a device put there since) is
    // refused before it could hold the program up.
    Result<std::optional<std::string>> text = ReadFileIfPresent(m_hivePath);
    if (!text)
        return FileFailure(m_hivePath, "cannot be read: " + text.reason());
    if (!text->has_value()) // removed since it was looked at: nothing to keep
        return std::make_shared<const Snapshot>(FileIdentity {}, Hive {});
    HiveNameTables tables;
    Result<Hive> hive = ParseHive(**text, m_hivePath, &tables);
    if (!hive)
        return std::move(hive).failure();
    m_snapshot
        = std::make_shared<const Snapshot>(identity, std::move(hive).value(), std::move(tables));
    return m_snapshot;
}

Result<void> CHiveRegistry::ChangeHive(const std::function<bool(Hive&)>& change)
{
    if (m_hivePath.empty())
        return Fail(kNoHome);
    const std::string dir = DirectoryOf(m_hivePath);
    std::string level;
    if (Result<void> made = MakeDirectories(dir, 0700, &level, NewOwner::kFolderOwner); !made)
        return FileFailure(level, "cannot create the directory: " + made.reason());

    // The lock lives in a file of its own: the hive itself is replaced by
    // every change, so a lock on it would not outlast the change.
    const std::string lockPath = m_hivePath + ".lock";
    const Result<CFileDescriptor> lock = LockFile(lockPath, m_lock);
    if (!lock)
        return FileFailure(lockPath, "cannot take the lock: " + lock.reason());

    const Result<std::shared_ptr<const Snapshot>> current = ReadHive();
    if (!current)
        return current.failure();
    Hive hive = (*current)->hive;
    if (!change(hive))
        return {};
    m_snapshot.reset();
    // A link is kept and its file replaced; the owner and permission bits
    // stay, and a hive the user made read-only is not replaced.
    ReplaceOptions options;
    options.newFileMode = 0600;
    options.callerHoldsLock = true;
    options.newOwner = NewOwner::kFolderOwner;
    if (Result<void> written = ReplaceFile(m_hivePath, FormatHive(hive), options); !written)
        return FileFailure(m_hivePath, "cannot be written: " + written.reason());
    // Still under the lock, so the file is the one just written: keep its parse
    // for the reads and changes that follow.
    struct stat info { };
    if (::stat(m_hivePath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        m_snapshot = std::make_shared<const Snapshot>(
            FileIdentity { info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim,
                mode_t(info.st_mode & 07777) },
            std::move(hive));
    }
    return {};
}

bool CHiveRegistry::HoldsSetHandles() const
{
    for (const auto& [id, entry] : m_openKeys) {
        if (entry.access == Access::kSet)
            return true;
    }
    return false;
}

namespace {

// Applies one held-back change to `hive`; returns whether it changed it.
template <class Change> bool ApplyChange(Hive& hive, CValueFinder& values, const Change& change)
{
    using Kind = typename Change::Kind;
    switch (change.kind) {
    case Kind::kCreateKey:
        if (HiveKeyExists(hive, change.path))
            return false;
        KeyLine(hive, change.path);
        values.Forget(); // the keys moved
        return true;
    case Kind::kSetValue: {
        const std::size_t before = hive.keys.size();
        HiveKey& line = KeyLine(hive, change.path);
        if (hive.keys.size() != before)
            values.Forget(); // the keys moved
        HiveValue* value = values.Find(line, change.name);
        if (value == nullptr) {
            values.Add(line, HiveValue { change.name, change.type, change.data });
            return true;
        }
        if (value->type == change.type && value->data == change.data)
            return false;
        value->type = change.type;
        value->data = change.data;
        return true;
    }
    case Kind::kDeleteValue: {
        HiveKey* line = FindHiveKey(hive, change.path);
        return line != nullptr && values.Remove(*line, change.name);
    }
    }
    return false;
}

} // namespace

Failure CHiveRegistry::Refuse(Failure failure)
{
    if (HoldsSetHandles() && !m_refused)
        m_refused = failure;
    return failure;
}

Result<void> CHiveRegistry::Commit()
{
    if (m_refused) {
        Failure refused = std::move(*m_refused);
        m_refused.reset();
        m_pending.clear();
        refused.reason = "nothing was saved, as one of the changes was refused: " + refused.reason;
        return refused;
    }
    if (m_pending.empty())
        return {};
    // Taken out first: a failed save is reported once and not tried again.
    std::vector<PendingChange> changes;
    changes.swap(m_pending);
    return ChangeHive([&changes](Hive& hive) {
        CValueFinder values;
        bool changed = false;
        for (const PendingChange& change : changes)
            changed = ApplyChange(hive, values, change) || changed;
        return changed;
    });
}

Result<std::optional<RegKey>> CHiveRegistry::OpenKey(RegKey parent, std::string_view name)
{
    Result<std::string> path = ResolveChild(parent, Use::kOpenKey, name);
    if (!path)
        return path.failure();
    Result<std::shared_ptr<const Snapshot>> snapshot = ReadHive();
    if (!snapshot)
        return snapshot.failure();
    const CHiveIndex& index = (*snapshot)->index;
    if (!index.KeyExists(*path))
        return std::optional<RegKey>();
    const HiveKey* line = index.FindKey(*path);
    const RegKey key = AddHandle(std::move(path).value(), Access::kQuery, std::move(*snapshot));
    m_openKeys[static_cast<std::uint32_t>(key)].line = line;
    return std::optional<RegKey>(key);
}

Result<RegKey> CHiveRegistry::CreateKey(RegKey parent, std::string_view name)
{
    Result<std::string> path = ResolveChild(parent, Use::kCreateKey, name);
    if (!path)
        return Refuse(std::move(path).failure());
    if (m_hivePath.empty())
        return Fail(kNoHome);
    // The key is made with the other changes; what would make them fail for
    // certain is said now, as opening a key for writing would.
    const std::string dir = DirectoryOf(m_hivePath);
    struct stat info { };
    if (::stat(dir.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return FileFailure(dir, "not a directory, so the settings cannot be kept in it");
    if (Result<std::shared_ptr<const Snapshot>> snapshot = ReadHive(); !snapshot)
        return Refuse(snapshot.failure());
    m_pending.push_back(PendingChange { PendingChange::Kind::kCreateKey, *path, {}, 0, {} });
    return AddHandle(std::move(path).value(), Access::kSet);
}

Result<void> CHiveRegistry::SetValue(
    RegKey key, std::string_view name, std::uint32_t type, std::string_view data)
{
    const Result<std::string_view> path = Resolve(key, Use::kSetValue);
    if (!path)
        return Refuse(path.failure());
    if (Result<void> checked = CheckValueName(name); !checked)
        return Refuse(std::move(checked).failure());
    m_pending.push_back(PendingChange { PendingChange::Kind::kSetValue, std::string(*path),
        std::string(name), type, std::string(data) });
    return {};
}

Result<void> CHiveRegistry::DeleteValue(RegKey key, std::string_view name)
{
    const Result<std::string_view> path = Resolve(key, Use::kSetValue);
    if (!path)
        return Refuse(path.failure());
    if (Result<void> checked = CheckValueName(name); !checked)
        return Refuse(std::move(checked).failure());
    m_pending.push_back(PendingChange {
        PendingChange::Kind::kDeleteValue, std::string(*path), std::string(name), 0, {} });
    return {};
}

Result<void> CHiveRegistry::FlushKey(RegKey key)
{
    if (Result<std::string_view> path = Resolve(key, Use::kFlush); !path)
        return path.failure();
    return Commit();
}

Result<std::optional<CHiveRegistry::KeyLine>> CHiveRegistry::KeyLineOf(
    RegKey key, std::string_view path)
{
    auto open = m_openKeys.find(static_cast<std::uint32_t>(key));
    if (open != m_openKeys.end() && open->second.snapshot) {
        // Found when the handle was opened; its key exists in that snapshot.
        return std::optional<KeyLine>(KeyLine { open->second.snapshot, open->second.line });
    }
    Result<std::shared_ptr<const Snapshot>> snapshot = ReadHive();
    if (!snapshot)
        return snapshot.failure();
    const CHiveIndex& index = (*snapshot)->index;
    if (!index.KeyExists(path))
        return std::optional<KeyLine>();
    const HiveKey* line = index.FindKey(path);
    return std::optional<KeyLine>(KeyLine { std::move(*snapshot), line });
}

Result<std::optional<CHiveRegistry::FoundValue>> CHiveRegistry::FindValue(
    RegKey key, std::string_view name)
{
    const Result<std::string_view> path = Resolve(key, Use::kQueryValue);
    if (!path)
        return path.failure();
    Result<std::optional<KeyLine>> keyLine = KeyLineOf(key, *path);
    if (!keyLine)
        return keyLine.failure();
    if (!*keyLine || (*keyLine)->line == nullptr)
        return std::optional<FoundValue>();
    const HiveValue* value = (*keyLine)->snapshot->index.FindValue(*(*keyLine)->line, name);
    if (value == nullptr)
        return std::optional<FoundValue>();
    return std::optional<FoundValue>(FoundValue { std::move((*keyLine)->snapshot), value, *path });
}

Result<std::optional<std::size_t>> CHiveRegistry::QueryValueSize(RegKey key, std::string_view name)
{
    const Result<std::optional<FoundValue>> found = FindValue(key, name);
    if (!found)
        return found.failure();
    if (!*found)
        return std::optional<std::size_t>();
    return std::optional<std::size_t>((*found)->value->data.size());
}

Result<std::optional<RegValueInfo>> CHiveRegistry::QueryValue(
    RegKey key, std::string_view name, char* buffer, std::size_t capacity)
{
    const Result<std::optional<FoundValue>> found = FindValue(key, name);
    if (!found)
        return found.failure();
    if (!*found)
        return std::optional<RegValueInfo>();
    const HiveValue& value = *(*found)->value;
    if (buffer == nullptr || value.data.size() > capacity) {
        return Fail(ValueLabel(name, (*found)->path) + " holds " + std::to_string(value.data.size())
            + " bytes, more than the buffer takes");
    }
    std::memcpy(buffer, value.data.data(), value.data.size());
    return std::optional<RegValueInfo>(RegValueInfo { value.type, value.data.size() });
}

Result<std::optional<RegValue>> CHiveRegistry::EnumValue(RegKey key, std::size_t index)
{
    const Result<std::string_view> path = Resolve(key, Use::kQueryValue);
    if (!path)
        return path.failure();
    const Result<std::optional<KeyLine>> keyLine = KeyLineOf(key, *path);
    if (!keyLine)
        return keyLine.failure();
    if (!*keyLine || (*keyLine)->line == nullptr || index >= (*keyLine)->line->values.size())
        return std::optional<RegValue>();
    const HiveValue& value = (*keyLine)->line->values[index];
    return std::optional<RegValue>(std::in_place, value.name, value.type, value.data);
}

void CHiveRegistry::CloseKey(RegKey key)
{
    if (m_openKeys.erase(static_cast<std::uint32_t>(key)) == 0)
        return;
    // Closing the last handle that could change the file makes its changes;
    // a caller that wants to know whether that worked flushes first.
    if (!HoldsSetHandles())
        static_cast<void>(Commit());
}

std::string DefaultHivePath()
{
    const std::optional<std::string> base = UserBaseFolder("XDG_CONFIG_HOME", ".config");
    if (!base)
        return {};
    return *base + "/pellam32/system.reg";
}
