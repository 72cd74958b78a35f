// Making a chain of directories.
#include "io/Directories.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    std::string level;
    std::size_t at = 0;
    if (!path.empty() && path.front() == '/') {
        level = "/";
        at = 1;
    }
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at) {
            const std::string parent = level.empty() ? "." : level;
            if (!level.empty() && level.back() != '/')
                level += '/';
            level.append(path, at, end - at);
            if (!IsDirectory(level)) {
                if (const int error = MakeLevel(parent, level, mode, owner)) {
                    if (failedLevel != nullptr)
                        *failedLevel = level;
                    return Fail(std::strerror(error));
                }
            }
        }
        at = end + 1;
    }
    return {};
}
