// An exclusive lock held on a lock file of its own, for a file that is
// replaced (not changed in place) by every save.
#pragma once

#include "io/FileDescriptor.h"
#include "io/Result.h"

#include <chrono>
#include <functional>
#include <string>

struct LockOptions {
    // Gives up after waiting this long for another holder.
    std::chrono::milliseconds limit { std::chrono::seconds(30) };
    // Calls `waiting` once when the wait has lasted this long.
    std::chrono::milliseconds notifyAfter { std::chrono::seconds(1) };
    // Tells the user that the program is waiting; may be empty.
    std::function<void()> waiting;
};

// Opens (creating it with mode 0600 when missing) the lock file at `path` and
// takes an exclusive lock on it, held until the returned descriptor closes.
// A symbolic link in the lock file's place is not followed, and anything but
// a regular file is refused. When the file is new and the program runs as
// root in another user's folder, the lock file is given to that folder's
// owner, so that the user's own next save can still take it.
Result<CFileDescriptor> LockFile(const std::string& path, const LockOptions& options = {});
