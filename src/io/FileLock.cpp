// An exclusive lock on a lock file, waited for with a message and a limit.
#include "io/FileLock.h"

#include "io/Directories.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// A waiter looks again soon at first, then less often: a lock held for one
// save is usually free within milliseconds.
constexpr std::chrono::microseconds kFirstPoll { 200 };
constexpr std::chrono::microseconds kLongestPoll { 20000 };

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens the lock file, creating it when missing (see LockFile).
Result<CFileDescriptor> OpenLockFile(const std::string& path)
{
    // The lock file holds nothing; a descriptor for reading can hold the lock.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = true;
    CFileDescriptor fd(::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600));
    if (!fd.IsOpen() && errno == EEXIST) {
        created = false;
        fd = CFileDescriptor(::open(path.c_str(), kFlags));
    }
    if (!fd.IsOpen()) {
        if (errno == ELOOP)
            return Fail("it is a symbolic link, which a lock file must not be");
        return Fail(std::strerror(errno));
    }
    struct stat info { };
    if (::fstat(fd.Get(), &info) != 0)
        return Fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Fail("not a regular file");
    if (created) {
        struct stat folder { };
        if (::stat(FolderOf(path).c_str(), &folder) == 0 && CreatesForAnotherUser(folder)
            && ::fchown(fd.Get(), folder.st_uid, folder.st_gid) != 0) {
            // The lock still works for this run; only the user's next one
            // would find it out of reach.
        }
    }
    return fd;
}

// Takes the lock on `fd`, waiting for another holder within the limit.
Result<void> WaitForLock(int fd, const LockOptions& options)
{
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    std::chrono::microseconds poll = kFirstPoll;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return {};
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Fail(std::strerror(errno));
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= options.limit) {
            const auto seconds
                = std::chrono::duration_cast<std::chrono::duration<double>>(options.limit).count();
            char shown[32];
            std::snprintf(shown, sizeof shown, "%g", seconds);
            return Fail(std::string("another program has held it for ") + shown
                + " seconds; try again when that program has finished");
        }
        if (!told && waited >= options.notifyAfter) {
            told = true;
            if (options.waiting)
                options.waiting();
        }
        std::this_thread::sleep_for(poll);
        poll = std::min(poll * 2, kLongestPoll);
    }
}

} // namespace

Result<CFileDescriptor> LockFile(const std::string& path, const LockOptions& options)
{
    if (path.find('\0') != std::string::npos)
        return Fail(std::strerror(EINVAL));
    Result<CFileDescriptor> fd = OpenLockFile(path);
    if (!fd)
        return fd;
    if (Result<void> locked = WaitForLock(fd->Get(), options); !locked)
        return locked.failure();
    return fd;
}
