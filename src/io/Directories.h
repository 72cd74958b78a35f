// Making a chain of directories, and finding the user's base folders.
#pragma once

#include "io/Result.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

// Whom a file or folder new to the disk belongs to.
enum class NewOwner {
    // The user the program runs as.
    kUser,
    // The owner of the folder it is created in, when the program runs as
    // root in another user's folder (a user's settings saved by root), so
    // that the user's own runs can still change it; and no link is followed
    // to create it there.
    kFolderOwner,
};

// Creates each missing level of `path` in order, with `mode` (less the
// umask), belonging to `owner`. A level that exists as anything but a
// directory (or a link to one) cannot be made. On failure the reason is the
// system's words, and `failedLevel`, when given, receives the path up to the
// level that could not be made; levels made before it stay.
Result<void> MakeDirectories(const std::string& path, mode_t mode,
    std::string* failedLevel = nullptr, NewOwner owner = NewOwner::kUser);

// Whether a file or folder made in the folder described by `folder` would be
// made on behalf of another user: the program runs as root, and the folder
// belongs to someone else.
bool CreatesForAnotherUser(const struct stat& folder);

// The user's base folder of one kind: the folder the environment variable
// `variable` names when it holds an absolute path (XDG_CONFIG_HOME,
// XDG_DATA_HOME), otherwise `underHome` (".config", ".local/share") in the
// home folder (HOME, or the user's entry in the password database). No
// trailing slash; the root folder is "". None when there is no home.
std::optional<std::string> UserBaseFolder(const char* variable, std::string_view underHome);
