// Making a chain of directories, and finding the user's base folders.
#include "io/Directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes the folder `level` in `parent`. Returns 0 or an errno value.
int MakeLevel(const std::string& parent, const std::string& level, mode_t mode, NewOwner owner)
{
    struct stat folder { };
    const bool forAnother = owner == NewOwner::kFolderOwner && ::stat(parent.c_str(), &folder) == 0
        && CreatesForAnotherUser(folder);
    if (::mkdir(level.c_str(), mode) != 0) {
        if (errno == EEXIST && IsDirectory(level))
            return 0;
        // mkdir says EEXIST for a file standing where the level belongs.
        return errno == EEXIST ? ENOTDIR : errno;
    }
    // lchown follows no link: whatever stands there now, only a folder just
    // made or a link put in its place, can be given away.
    if (forAnother && ::lchown(level.c_str(), folder.st_uid, folder.st_gid) != 0)
        return errno;
    return 0;
}

// The non-empty components of `path`, in order.
std::vector<std::string_view> Components(std::string_view path)
{
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        if (end != 0)
            components.push_back(path.substr(0, end));
        if (end == std::string_view::npos)
            break;
        path.remove_prefix(end + 1);
    }
    return components;
}

} // namespace

bool CreatesForAnotherUser(const struct stat& folder)
{
    return ::geteuid() == 0 && folder.st_uid != 0;
}

Result<void> MakeDirectories(
    const std::string& path, mode_t mode, std::string* failedLevel, NewOwner owner)
{
    if (path.find('\0') != std::string::npos)
        return Fail(std::strerror(EINVAL));
    std::string level = path.starts_with('/') ? "/" : "";
    for (const std::string_view component : Components(path)) {
        const std::string parent = level.empty() ? "." : level;
        if (!level.empty() && level.back() != '/')
            level += '/';
        level += component;
        if (IsDirectory(level))
            continue;
        if (const int error = MakeLevel(parent, level, mode, owner)) {
            if (failedLevel != nullptr)
                *failedLevel = level;
            return Fail(std::strerror(error));
        }
    }
    return {};
}

std::optional<std::string> UserBaseFolder(const char* variable, std::string_view underHome)
{
    std::string base;
    const char* chosen = std::getenv(variable);
    if (chosen != nullptr && chosen[0] == '/') {
        base = chosen;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* entry = ::getpwuid(::geteuid());
            home = entry != nullptr ? entry->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/')
            return std::nullopt;
        base = std::string(home) + '/' + std::string(underHome);
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/")
        base.clear();
    return base;
}
