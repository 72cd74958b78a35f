// Licence file output: the builder's Save, which picks and checks the target,
// asks before overwriting or creating directories, and writes the window text
// so that an existing licence file is replaced whole or not at all.
#include "license/LicenseBuilder.h"
#include "license/PathUtils.h"
#include "license/UserPrompt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view kFileFilter
    = "DAT File (*.dat)|*.dat|LIC File (*.lic)|*.lic|All Files (*.*)|*.*||";
constexpr std::string_view kDefaultExtension = "DAT";

// The kernel gives up on chains of links at about this length as well.
constexpr int kMaxLinkHops = 40;

// Long file names leave room for the marks added to the new file's name.
constexpr std::size_t kTempNameStemLength = 64;
constexpr int kTempNameAttempts = 100;

enum class EntryState {
    kAbsent, // nothing of that name (or a name no file can have)
    kWritable, // a regular file the user may write
    kBlocked, // a directory, a device, a pipe, or a file the user may not write
};

// Looks the path up as the user sees it: a symbolic link stands for the entry
// it leads to, so a link to a directory is refused like the directory.
EntryState LookUpEntry(const std::string& path)
{
    // A NUL byte would cut the name short and find some other file; no file
    // has such a name, and SplitPath refuses it later on.
    if (path.find('\0') != std::string::npos)
        return EntryState::kAbsent;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return EntryState::kAbsent;
    if (!S_ISREG(st.st_mode))
        return EntryState::kBlocked;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return EntryState::kBlocked;
    return EntryState::kWritable;
}

// The directory part of `path` with its trailing '/', or "" for a bare name.
std::string DirectoryPrefix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the text of a symbolic link, however long. Returns 0 or an errno value.
int ReadLink(const std::string& path, std::string& link)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return errno;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            link.assign(buffer.data(), static_cast<std::size_t>(length));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Follows symbolic links in the last component of `path`, so that the file
// they lead to is replaced and the links stay. Returns 0 or an errno value.
int FollowLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st { };
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        if (hops == kMaxLinkHops)
            return ELOOP;
        std::string link;
        if (const int error = ReadLink(target, link))
            return error;
        if (link.empty())
            return ENOENT;
        // A relative link is read from the directory that holds it.
        target = link.front() == '/' ? link : DirectoryPrefix(target) + link;
    }
}

// Creates a new, empty file beside the target with a name nobody else uses.
// Returns its descriptor, or -1 with errno set.
int CreateTempFile(const std::string& target, std::string& tempPath)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand random(std::random_device {}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);

    std::string stem = ".";
    stem.append(BaseName(target), 0, kTempNameStemLength);
    stem += '.';
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        std::string mark;
        for (int i = 0; i < 6; ++i)
            mark += kAlphabet[pick(random)];
        tempPath = DirectoryPrefix(target) + stem + mark + ".tmp";
        // 0666 lets the user's umask decide the bits of a file new to the disk.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Returns 0 or an errno value; short writes are carried on.
int WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Makes the rename itself durable. By then the new file is in place, so a
// failure here is no reason to report the save as failed.
void SyncDirectory(const std::string& target)
{
    const std::string prefix = DirectoryPrefix(target);
    const int fd
        = ::open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces `target` by a file holding `data`: the data goes into a new file
// beside it, is flushed to disk and renamed over the target, so the target
// always holds either its old text or the whole new one. The old file's
// permission bits are kept. Returns 0, or an errno value after removing the
// new file.
int ReplaceFile(const std::string& target, std::string_view data)
{
    struct stat old { };
    const bool hasOld = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    std::string tempPath;
    const int fd = CreateTempFile(target, tempPath);
    if (fd < 0)
        return errno;

    int error = 0;
    if (hasOld) {
        // Owner and group are kept where the system allows it (someone with
        // the rights saving another user's file); otherwise the file becomes
        // the saver's, as any newly written file would.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not fatal: the permission bits below still apply.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            error = errno;
    }
    if (error == 0)
        error = WriteAll(fd, data);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(tempPath.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(tempPath.c_str());
        return error;
    }
    SyncDirectory(target);
    return 0;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

int CLicenseBuilder::Save(std::string& path)
{
    if (m_windowText.empty())
        return 1;

    if (path.empty()) {
        std::optional<std::string> chosen
            = m_prompt.AskSaveFileName(kFileFilter, kDefaultExtension);
        if (!chosen)
            return 0;
        path = *chosen;
    }

    switch (LookUpEntry(path)) {
    case EntryState::kBlocked:
        m_prompt.Tell("Sorry, the file " + Quoted(path)
            + " is not a writable file.\n\nTry entering another file name.");
        return 0;
    case EntryState::kWritable:
        if (!m_prompt.AskYesNo(
                "The file " + Quoted(path) + " already exists.\n\nDo you wish to overwrite it?"))
            return 0;
        break;
    case EntryState::kAbsent: {
        PathParts parts;
        std::string error;
        if (SplitPath(std::string_view(path), &parts, error) != 0) {
            m_prompt.Tell("Sorry, " + Quoted(path) + " is not a valid path. (" + error + ")");
            return 0;
        }
        // The record now names the directory that should hold the file. A
        // bare file name names no directory and so counts as missing.
        if (parts.count > 0)
            --parts.count;
        if (DirectoryMissing(parts)) {
            if (!m_prompt.AskYesNo(
                    "The directory " + Quoted(path) + " does not exists.\n\nCreate it?"))
                return 0;
            if (MakeDirectories(&parts, error) != 0) {
                m_prompt.Tell("Can't create " + Quoted(path) + ": " + error);
                return 0;
            }
        }
        break;
    }
    }

    const int written = WriteLicenseFile(path);
    if (written)
        m_saved = 1;
    return written;
}

int CLicenseBuilder::WriteLicenseFile(const std::string& path)
{
    std::string target;
    int error = path.find('\0') != std::string::npos ? EINVAL : FollowLinks(path, target);
    if (error == 0)
        error = ReplaceFile(target, m_windowText);
    if (error != 0) {
        m_prompt.Tell("Sorry, could not create the file " + Quoted(path) + ".\n"
            + std::system_category().message(error));
        return 0;
    }
    return 1;
}
