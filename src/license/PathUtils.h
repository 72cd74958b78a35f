// Path utilities of licence file output: splitting a path into its parts,
// testing whether the directory the parts name exists and creating it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The two path syntaxes. Splitting is a pure function over either, so both
// are tested; the file operations use the native one.
enum class PathSyntax {
    kWindows, // '\' separates, "C:" drive letters, "\\server" network paths
    kPosix, // '/' separates, a leading '/' is the root
};

inline constexpr PathSyntax kNativePathSyntax = PathSyntax::kPosix;

struct PathParts {
    int drive = -1; // A is 1, C is 3; -1 without a drive letter
    int rooted = 0; // 1 with a drive letter or a leading separator
    int count = 0; // how many of `components` the record names
    std::vector<std::string> components; // the non-empty components, in path order
};

// Fills `parts` from `text`. Returns 0, or -1 with `error` set to
// "Input pointer is NULL" (no text or record) or "Input string is UNC format"
// (a Windows network path; the POSIX syntax has no such form).
int SplitPath(
    const char* text, PathParts* parts, std::string& error, PathSyntax syntax = kNativePathSyntax);

// The same for a counted text, which may hold any bytes. A NUL byte cannot be
// part of a file name, so such a text is refused with
// "Input string contains a NUL byte" instead of being cut short.
int SplitPath(std::string_view text, PathParts* parts, std::string& error,
    PathSyntax syntax = kNativePathSyntax);

// The directory named by the drive, root and first `count` components, as text.
std::string JoinPath(const PathParts& parts, PathSyntax syntax = kNativePathSyntax);

// Nonzero when the directory that `parts` names cannot be found (an empty
// path, or an entry that is not a directory, counts as not found), 0 when it
// exists.
int DirectoryMissing(const PathParts& parts);

// Creates each missing level of the directory that `parts` names, in order.
// Returns 0, or -1 with `error` set to "Can't make <path so far>" naming the
// level that could not be created; levels created before it stay.
int MakeDirectories(const PathParts* parts, std::string& error);
