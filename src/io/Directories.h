// Making a chain of directories.
#pragma once

#include "io/Result.h"

#include <sys/types.h>

#include <string>

// Creates each missing level of `path` in order, with `mode` (less the
// umask). A level that exists as anything but a directory (or a link to one)
// cannot be made. On failure the reason is the system's words, and
// `failedLevel`, when given, receives the path up to the level that could
// not be made; levels made before it stay.
Result<void> MakeDirectories(
    const std::string& path, mode_t mode, std::string* failedLevel = nullptr);
