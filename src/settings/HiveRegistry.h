// The registry kept in one hive file: the machine part of the registry as a
// REGEDIT4 text file in the user's configuration directory.
#pragma once

#include "io/FileLock.h"
#include "settings/HiveFormat.h"
#include "settings/Registry.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A handle opened for querying reads the file as it stood when the handle was
// opened, so that everything read through it belongs together; open the key
// again to see later changes. The parsed file is kept and used again for as
// long as the file has not changed (same inode, size and times), so a hive is
// parsed once however many values and handles read from it. Changes
// made through handles opened for setting are gathered and made all at once,
// when FlushKey is called or the last such handle is closed: one lock on the
// file, one read of it (none when the kept parse is still current), the
// changes applied, one write and one rename. A crash therefore leaves all of
// them or none, and programs saving at the same time lose nothing; a change
// refused among them (a name the file cannot hold) drops them all. Until then
// reads do not see them. A file that cannot be parsed is never rewritten:
// reads fail and every change fails, leaving it for the user to repair.
class CHiveRegistry : public IRegistry {
public:
    // `lock` says how long a change waits for another program's change, and
    // how the wait is made known.
    explicit CHiveRegistry(std::string hivePath, LockOptions lock = {});
    // Makes any changes still held back, as closing their handles would.
    ~CHiveRegistry() override;

    CHiveRegistry(const CHiveRegistry&) = delete;
    CHiveRegistry& operator=(const CHiveRegistry&) = delete;

    Result<std::optional<RegKey>> OpenKey(RegKey parent, std::string_view name) override;
    Result<RegKey> CreateKey(RegKey parent, std::string_view name) override;
    Result<void> SetValue(
        RegKey key, std::string_view name, std::uint32_t type, std::string_view data) override;
    Result<std::optional<std::size_t>> QueryValueSize(RegKey key, std::string_view name) override;
    Result<std::optional<RegValueInfo>> QueryValue(
        RegKey key, std::string_view name, char* buffer, std::size_t capacity) override;
    Result<std::optional<RegValue>> EnumValue(RegKey key, std::size_t index) override;
    Result<void> DeleteValue(RegKey key, std::string_view name) override;
    Result<void> FlushKey(RegKey key) override;
    void CloseKey(RegKey key) override;

private:
    enum class Access { kQuery, kSet };
    struct Snapshot;
    struct OpenKeyEntry {
        std::string path; // full path, root first
        Access access;
        std::shared_ptr<const Snapshot> snapshot; // what a query handle reads
        const HiveKey* line = nullptr; // its key's own line in `snapshot`, if any
    };

    // What an operation does with a handle, which its access must allow.
    enum class Use { kOpenKey, kCreateKey, kSetValue, kQueryValue, kFlush };

    // One change held back until the changes are made lasting.
    struct PendingChange {
        enum class Kind { kCreateKey, kSetValue, kDeleteValue } kind;
        std::string path;
        std::string name;
        std::uint32_t type = 0;
        std::string data;
    };

    // What tells one version of the file from another without reading it.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        timespec changed {};
        mode_t mode = 0;
        bool operator==(const FileIdentity& other) const;
    };

    // The file as last parsed, with its index.
    struct Snapshot {
        Snapshot(const FileIdentity& fileIdentity, Hive fileHive)
            : identity(fileIdentity)
            , hive(std::move(fileHive))
            , index(hive)
        {
        }
        // With the name tables that parsing the file made.
        Snapshot(const FileIdentity& fileIdentity, Hive fileHive, HiveNameTables tables)
            : identity(fileIdentity)
            , hive(std::move(fileHive))
            , index(hive, std::move(tables))
        {
        }
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

        FileIdentity identity;
        Hive hive;
        CHiveIndex index; // points into `hive`
    };

    // A key's own line in the file as a handle reads it, with the parse
    // that holds it; `line` is null when the key exists only through the
    // keys below it.
    struct KeyLine {
        std::shared_ptr<const Snapshot> snapshot;
        const HiveKey* line = nullptr;
    };
    // A value as a handle reads it, with the parse that holds it.
    struct FoundValue {
        std::shared_ptr<const Snapshot> snapshot;
        const HiveValue* value = nullptr;
        std::string_view path; // the key's, valid while the handle is open
    };

    // The path of `key`, when it is open and its access allows `use`; the
    // root allows everything. The path stays valid while the handle is open.
    Result<std::string_view> Resolve(RegKey key, Use use) const;

    // The path of the level `name` below `parent`, when `parent` allows `use`
    // and `name` can be a key's name.
    Result<std::string> ResolveChild(RegKey parent, Use use, std::string_view name) const;
    RegKey AddHandle(
        std::string path, Access access, std::shared_ptr<const Snapshot> snapshot = nullptr);
    // The line of the key `key` (at `path`) in the file as `key` reads it:
    // as it was when a query handle was opened, as it stands now for the
    // root. None when there is no such key.
    Result<std::optional<KeyLine>> KeyLineOf(RegKey key, std::string_view path);
    // The value `name` of `key`, as `key` reads it; none when there is none.
    Result<std::optional<FoundValue>> FindValue(RegKey key, std::string_view name);
    // The file's keys as they stand; a missing file is an empty hive. The
    // parse is kept and handed out again while the file stays the same.
    Result<std::shared_ptr<const Snapshot>> ReadHive();
    // Applies `change` to the file under the lock; `change` returns whether it
    // changed anything, and the file is replaced only then.
    Result<void> ChangeHive(const std::function<bool(Hive&)>& change);
    // Makes the held-back changes, all in one replacement of the file; none
    // of them when one of the batch was refused.
    Result<void> Commit();
    // Notes `failure` of a change made while others are held back, so that
    // the batch is dropped rather than made lasting without it.
    Failure Refuse(Failure failure);
    bool HoldsSetHandles() const;

    std::string m_hivePath;
    LockOptions m_lock;
    std::map<std::uint32_t, OpenKeyEntry> m_openKeys;
    std::uint32_t m_nextKey = 1;
    std::vector<PendingChange> m_pending;
    std::optional<Failure> m_refused; // why the held-back changes are to be dropped
    std::shared_ptr<const Snapshot> m_snapshot;
};

// $XDG_CONFIG_HOME/pellam32/system.reg, or ~/.config/pellam32/system.reg when
// XDG_CONFIG_HOME is unset or not an absolute path. Empty when no home
// directory can be found either.
std::string DefaultHivePath();
