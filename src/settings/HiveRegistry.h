// The registry kept in one hive file: the machine part of the registry as a
// REGEDIT4 text file in the user's configuration directory.
#pragma once

#include "io/FileLock.h"
#include "settings/HiveFormat.h"
#include "settings/Registry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// Every operation works on the file as it stands on disk: reads parse it
// afresh, and every change re-reads it under an exclusive lock, applies just
// that change and replaces the file in one rename, so that programs saving at
// the same time lose nothing. A file that cannot be parsed is never rewritten:
// reads fail and every change fails, leaving it for the user to repair.
class CHiveRegistry : public IRegistry {
public:
    // `lock` says how long a change waits for another program's change, and
    // how the wait is made known.
    explicit CHiveRegistry(std::string hivePath, LockOptions lock = {});
    ~CHiveRegistry() override = default;

    CHiveRegistry(const CHiveRegistry&) = delete;
    CHiveRegistry& operator=(const CHiveRegistry&) = delete;

    const std::string& HivePath() const { return m_hivePath; }

    RegStatus OpenKey(
        RegKey parent, std::string_view name, RegKey& key, std::string& error) override;
    RegStatus CreateKey(
        RegKey parent, std::string_view name, RegKey& key, std::string& error) override;
    RegStatus SetValue(RegKey key, std::string_view name, std::uint32_t type, std::string_view data,
        std::string& error) override;
    RegStatus QueryValueSize(
        RegKey key, std::string_view name, std::size_t& size, std::string& error) override;
    RegStatus QueryValue(RegKey key, std::string_view name, std::uint32_t& type, char* buffer,
        std::size_t& size, std::string& error) override;
    RegStatus ListValueNames(
        RegKey key, std::vector<std::string>& names, std::string& error) override;
    void CloseKey(RegKey key) override;

private:
    enum class Access { kQuery, kSet };
    struct OpenKeyEntry {
        std::string path; // full path, root first
        Access access;
    };

    // What an operation does with a handle, which its access must allow.
    enum class Use { kOpenKey, kCreateKey, kSetValue, kQueryValue };

    // The path of `key`, when it is open and its access allows `use`; the
    // root allows everything.
    bool Resolve(RegKey key, Use use, std::string& path, std::string& error) const;

    // The path of the level `name` below `parent`, when `parent` allows `use`
    // and `name` can be a key's name.
    bool ResolveChild(RegKey parent, Use use, std::string_view name, std::string& path,
        std::string& error) const;
    RegKey AddHandle(std::string path, Access access);
    // The value `name` of the key at `path`, read from the file now.
    RegStatus FindValue(
        const std::string& path, std::string_view name, HiveValue& value, std::string& error) const;
    // The file's keys; a missing file is an empty hive.
    bool ReadHive(Hive& hive, std::string& error) const;
    // Applies `change` to the file under the lock; `change` returns whether it
    // changed anything, and the file is replaced only then.
    bool ChangeHive(const std::function<bool(Hive&)>& change, std::string& error);

    std::string m_hivePath;
    LockOptions m_lock;
    std::map<std::uint32_t, OpenKeyEntry> m_openKeys;
    std::uint32_t m_nextKey = 1;
};

// $XDG_CONFIG_HOME/pellam32/system.reg, or ~/.config/pellam32/system.reg when
// XDG_CONFIG_HOME is unset or not an absolute path. Empty when no home
// directory can be found either.
std::string DefaultHivePath();
