// Path utilities: splitting a path into drive, root and components, joining
// them back into a directory path, and testing and creating that directory.
#include "PathUtils.h"

#include "io/Directories.h"
#include "text/Printable.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace {

constexpr const char* kNullInput = "Input pointer is NULL";
constexpr const char* kUncInput = "Input string is UNC format";
constexpr const char* kNulInput = "Input string contains a NUL byte";

char Separator(PathSyntax syntax)
{
    return syntax == PathSyntax::kWindows ? '\\' : '/';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDirectory(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int SplitPath(const char* text, PathParts* parts, std::string& error, PathSyntax syntax)
{
    if (text == nullptr) {
        error = kNullInput;
        return -1;
    }
    return SplitPath(std::string_view(text), parts, error, syntax);
}

int SplitPath(std::string_view text, PathParts* parts, std::string& error, PathSyntax syntax)
{
    if (parts == nullptr) {
        error = kNullInput;
        return -1;
    }
    if (text.find('\0') != std::string_view::npos) {
        error = kNulInput;
        return -1;
    }
    const char separator = Separator(syntax);
    if (syntax == PathSyntax::kWindows && text.starts_with("\\\\")) {
        error = kUncInput;
        return -1;
    }

    *parts = PathParts {};
    // Only a letter makes a drive: any other character before a colon would
    // turn into a drive number that means nothing, or even into -1 ("none").
    if (syntax == PathSyntax::kWindows && text.size() >= 2 && text[1] == ':'
        && IsAsciiLetter(text[0])) {
        char letter = text[0];
        if (letter >= 'a')
            letter = static_cast<char>(letter - 'a' + 'A');
        parts->drive = letter - 'A' + 1;
        parts->rooted = 1;
        text.remove_prefix(2);
    }
    if (!text.empty() && text.front() == separator) {
        parts->rooted = 1;
        text.remove_prefix(1);
    }

    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        const std::string_view piece = text.substr(0, end);
        if (!piece.empty())
            parts->components.emplace_back(piece);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    parts->count = static_cast<int>(parts->components.size());
    return 0;
}

std::string JoinPath(const PathParts& parts, PathSyntax syntax)
{
    const char separator = Separator(syntax);
    std::string path;
    if (parts.drive != -1) {
        path += static_cast<char>('A' + parts.drive - 1);
        path += ':';
    }
    if (parts.rooted)
        path += separator;

    std::size_t count = parts.count > 0 ? static_cast<std::size_t>(parts.count) : 0;
    if (count > parts.components.size())
        count = parts.components.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            path += separator;
        path += parts.components[i];
    }
    return path;
}

int DirectoryMissing(const PathParts& parts)
{
    const std::string path = JoinPath(parts);
    if (path.empty())
        return 1;
    return IsDirectory(path) ? 0 : 1;
}

int MakeDirectories(const PathParts* parts, std::string& error)
{
    if (parts == nullptr) {
        error = kNullInput;
        return -1;
    }
    // An entry that is not a directory (a file standing where a directory
    // belongs) is a level that cannot be made.
    std::string level;
    if (!MakeDirectories(JoinPath(*parts, kNativePathSyntax), 0777, &level)) {
        error = "Can't make " + Printable(level);
        return -1;
    }
    return 0;
}
