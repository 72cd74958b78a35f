// Making a chain of directories.
#include "io/Directories.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

Result<void> MakeDirectories(const std::string& path, mode_t mode, std::string* failedLevel)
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
            if (!level.empty() && level.back() != '/')
                level += '/';
            level.append(path, at, end - at);
            if (!IsDirectory(level) && ::mkdir(level.c_str(), mode) != 0
                && !(errno == EEXIST && IsDirectory(level))) {
                // mkdir says EEXIST for a file standing where the level belongs.
                const int error = errno == EEXIST ? ENOTDIR : errno;
                if (failedLevel != nullptr)
                    *failedLevel = level;
                return Fail(std::strerror(error));
            }
        }
        at = end + 1;
    }
    return {};
}
