// Replacing a file atomically, with the old file's owner and permission bits
// from the start, links followed by the kernel, and nothing left behind.
#include "io/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

// Writes are gathered into pieces of this size.
constexpr std::size_t kBufferSize = 1 << 18;
// Long names leave room for the marks added to the temporary file's name.
constexpr std::size_t kTempStemLength = 64;
constexpr int kTempNameAttempts = 100;
// A named temporary file older than this belongs to a save that was killed.
constexpr std::time_t kLeftoverAge = 60;

std::string ProcFdPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Where the kernel found the file behind `fd`, as an absolute path.
Result<std::string> WhereItLeads(int fd)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(ProcFdPath(fd).c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            if (errno == ENOENT)
                return Fail("cannot tell where the link leads: /proc is not mounted");
            return Fail(std::strerror(errno));
        }
        if (std::size_t(length) < buffer.size())
            return std::string(buffer.data(), std::size_t(length));
        buffer.resize(buffer.size() * 2);
    }
}

// Whether the file behind `fd` (described by `info`, found at `path`) may be
// replaced. The check goes through the descriptor, so it is about the file
// found; without /proc it goes through the path again.
bool MayReplace(int fd, const struct stat& info, const std::string& path)
{
    if (!S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0)
        return false;
    if (::faccessat(AT_FDCWD, ProcFdPath(fd).c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    return errno == ENOENT && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

mode_t CurrentUmask()
{
    // Asking /proc leaves the process's umask alone even for a moment.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mode_t(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string TempStem(const std::string& name)
{
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about a
    // literal joined to a temporary string with +.
    std::string stem = ".";
    stem.append(name, 0, kTempStemLength);
    stem += '.';
    return stem;
}

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempMarkLength = 6;
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string TempName(const std::string& name)
{
    thread_local std::minstd_rand random(
        std::random_device {}() ^ unsigned(::getpid()) ^ unsigned(std::time(nullptr)));
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string temp = TempStem(name);
    for (std::size_t i = 0; i < kTempMarkLength; ++i)
        temp += kAlphabet[pick(random)];
    temp += kTempSuffix;
    return temp;
}

bool IsTempNameOf(std::string_view entry, const std::string& stem)
{
    if (entry.size() != stem.size() + kTempMarkLength + kTempSuffix.size()
        || !entry.starts_with(stem) || !entry.ends_with(kTempSuffix))
        return false;
    for (char c : entry.substr(stem.size(), kTempMarkLength)) {
        if (kAlphabet.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the new file `fd` the owner and permission bits of the file it
// replaces. Returns 0 or an errno value.
int KeepOwnerAndMode(int fd, const struct stat& old)
{
    mode_t mode = old.st_mode & 07777;
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Another user's file that this one may write (a shared group
        // file): the new file is this user's, in the old group where
        // possible, and carries no set-id bits for another.
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // The group is this user's then, as for any new file.
        }
        mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// Removes the named temporary files of earlier saves of `name` that were
// killed before they could remove them: regular files of the name pattern,
// owned by this user or the target's owner, untouched for `age` seconds.
void RemoveLeftovers(int dirFd, const std::string& name, uid_t targetOwner, std::time_t age)
{
    const int scanFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scanFd < 0)
        return;
    DIR* dir = ::fdopendir(scanFd);
    if (dir == nullptr) {
        ::close(scanFd);
        return;
    }
    const std::string stem = TempStem(name);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempNameOf(entry->d_name, stem))
            continue;
        struct stat info { };
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode))
            continue;
        if (info.st_uid != ::geteuid() && info.st_uid != targetOwner)
            continue;
        if (now - info.st_mtime < age)
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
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
        data.remove_prefix(std::size_t(written));
    }
    return 0;
}

// The open failed because the file system (or the kernel) has no unnamed
// temporary files, not because of the directory or the user.
bool UnnamedNotOffered(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

Result<FileEntry> LookUpFile(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return Fail(std::strerror(EINVAL));
    FileEntry entry;
    CFileDescriptor fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!fd.IsOpen()) {
        // A path through a file ("file/name") cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR)
            return entry;
        return Fail(std::strerror(errno));
    }
    if (::fstat(fd.Get(), &entry.info) != 0)
        return Fail(std::strerror(errno));
    entry.exists = true;
    entry.writable = MayReplace(fd.Get(), entry.info, path);
    return entry;
}

CAtomicFile::~CAtomicFile()
{
    Discard();
}

Failure CAtomicFile::Failed(int error)
{
    return Failed(std::string(std::strerror(error)));
}

Failure CAtomicFile::Failed(std::string reason)
{
    Discard();
    m_failure = std::move(reason);
    return Fail(m_failure);
}

struct CAtomicFile::Target {
    std::string real; // the path of the file to replace, past any link
    bool exists = false;
    struct stat old { };
};

Result<void> CAtomicFile::Open(const std::string& path, const ReplaceOptions& options)
{
    Discard();
    m_failure.clear();
    if (path.find('\0') != std::string::npos)
        return Failed(EINVAL);
    Result<Target> target = FindTarget(path, options);
    if (!target)
        return target.failure();
    if (Result<void> opened = OpenFolder(target->real); !opened)
        return opened;
    const uid_t targetOwner = target->exists ? target->old.st_uid : ::geteuid();
    if (Result<void> created = CreateTemporary(options, targetOwner); !created)
        return created;
    // The final owner and bits, before a byte of the text is in the file.
    return GiveOwnerAndMode(*target, options);
}

Result<CAtomicFile::Target> CAtomicFile::FindTarget(
    const std::string& path, const ReplaceOptions& options)
{
    // The path itself is looked at without following a link; a link is then
    // followed by the kernel.
    Target target;
    target.real = path;
    CFileDescriptor entry(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.IsOpen()) {
        if (errno != ENOENT)
            return Failed(errno);
        return target;
    }
    if (::fstat(entry.Get(), &target.old) != 0)
        return Failed(errno);
    target.exists = true;
    if (S_ISLNK(target.old.st_mode)) {
        CFileDescriptor through(::open(path.c_str(), O_PATH | O_CLOEXEC));
        if (!through.IsOpen() && errno == ENOENT) {
            if (Result<void> created = CreateThroughLink(path, options, through, target.old);
                !created)
                return created.failure();
            target.exists = false;
        } else if (!through.IsOpen() || ::fstat(through.Get(), &target.old) != 0) {
            return Failed(errno);
        }
        Result<std::string> where = WhereItLeads(through.Get());
        if (!where)
            return Failed(where.reason());
        target.real = std::move(*where);
        entry = std::move(through);
    }
    if (target.exists) {
        if (S_ISDIR(target.old.st_mode))
            return Failed(EISDIR);
        if (!S_ISREG(target.old.st_mode))
            return Failed(std::string("not a regular file"));
        if (!MayReplace(entry.Get(), target.old, path))
            return Failed(EACCES);
    }
    return target;
}

Result<void> CAtomicFile::CreateThroughLink(const std::string& path, const ReplaceOptions& options,
    CFileDescriptor& target, struct stat& info)
{
    // A link to a file not there yet: the kernel creates that file through the
    // link, and the new text then replaces it. Not for another user, who may
    // have pointed the link anywhere.
    if (options.newOwner == NewOwner::kFolderOwner) {
        struct stat folder { };
        if (::stat(FolderOf(path).c_str(), &folder) != 0)
            return Failed(errno);
        if (CreatesForAnotherUser(folder))
            return Failed(std::string("it is a symbolic link to a file that does not exist, "
                                      "which is not followed to create a file for another user"));
    }
    target = CFileDescriptor(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!target.IsOpen() || ::fstat(target.Get(), &info) != 0)
        return Failed(errno);
    m_placeholder = true;
    m_placeholderDevice = info.st_dev;
    m_placeholderInode = info.st_ino;
    return {};
}

Result<void> CAtomicFile::OpenFolder(const std::string& real)
{
    const std::size_t slash = real.rfind('/');
    m_name = slash == std::string::npos ? real : real.substr(slash + 1);
    if (m_name.empty() || m_name == "." || m_name == "..")
        return Failed(EISDIR);
    m_dir = CFileDescriptor(::open(FolderOf(real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_dir.IsOpen())
        return Failed(errno);
    return {};
}

Result<void> CAtomicFile::CreateTemporary(const ReplaceOptions& options, uid_t targetOwner)
{
    // Under the lock no other save of the file is under way, so every
    // temporary file of its pattern is a leftover, however new.
    RemoveLeftovers(m_dir.Get(), m_name, targetOwner, options.callerHoldsLock ? 0 : kLeftoverAge);
    if (options.unnamedTemporary) {
        m_file
            = CFileDescriptor(::openat(m_dir.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (!m_file.IsOpen() && !UnnamedNotOffered(errno))
            return Failed(errno);
    }
    for (int attempt = 0; attempt < kTempNameAttempts && !m_file.IsOpen(); ++attempt) {
        const std::string name = TempName(m_name);
        m_file = CFileDescriptor(::openat(
            m_dir.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (m_file.IsOpen())
            m_tempName = name;
        else if (errno != EEXIST)
            return Failed(errno);
    }
    if (!m_file.IsOpen())
        return Failed(EEXIST);
    return {};
}

Result<void> CAtomicFile::GiveOwnerAndMode(const Target& target, const ReplaceOptions& options)
{
    if (target.exists) {
        if (const int error = KeepOwnerAndMode(m_file.Get(), target.old))
            return Failed(error);
        return {};
    }
    if (options.newOwner == NewOwner::kFolderOwner) {
        struct stat folder { };
        if (::fstat(m_dir.Get(), &folder) != 0)
            return Failed(errno);
        if (CreatesForAnotherUser(folder)
            && ::fchown(m_file.Get(), folder.st_uid, folder.st_gid) != 0)
            return Failed(errno);
    }
    if (::fchmod(m_file.Get(), options.newFileMode & ~CurrentUmask() & 07777) != 0)
        return Failed(errno);
    return {};
}

Result<void> CAtomicFile::Flush()
{
    if (m_buffer.empty())
        return {};
    const int error = WriteAll(m_file.Get(), m_buffer);
    m_buffer.clear();
    if (error != 0)
        return Failed(error);
    return {};
}

Result<void> CAtomicFile::Write(std::string_view data)
{
    if (!m_failure.empty())
        return Fail(m_failure);
    if (!m_file.IsOpen())
        return Fail(std::strerror(EBADF));
    if (m_buffer.size() + data.size() <= kBufferSize) {
        if (m_buffer.capacity() < kBufferSize)
            m_buffer.reserve(kBufferSize);
        m_buffer.append(data);
        return {};
    }
    if (Result<void> flushed = Flush(); !flushed)
        return flushed;
    if (data.size() >= kBufferSize) {
        if (const int error = WriteAll(m_file.Get(), data))
            return Failed(error);
        return {};
    }
    m_buffer.append(data);
    return {};
}

Result<void> CAtomicFile::Commit()
{
    if (!m_failure.empty())
        return Fail(m_failure);
    if (!m_file.IsOpen())
        return Fail(std::strerror(EBADF));
    if (Result<void> flushed = Flush(); !flushed)
        return flushed;
    if (::fsync(m_file.Get()) != 0)
        return Failed(errno);

    // An unnamed file gets a temporary name first: linkat cannot replace.
    for (int attempt = 0; m_tempName.empty(); ++attempt) {
        if (attempt == kTempNameAttempts)
            return Failed(EEXIST);
        const std::string name = TempName(m_name);
        int linked = ::linkat(AT_FDCWD, ProcFdPath(m_file.Get()).c_str(), m_dir.Get(), name.c_str(),
            AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {
            // Without /proc; this form needs more privilege but may do.
            linked = ::linkat(m_file.Get(), "", m_dir.Get(), name.c_str(), AT_EMPTY_PATH);
        }
        if (linked == 0)
            m_tempName = name;
        else if (errno != EEXIST)
            return Failed(errno);
    }
    if (m_file.Close() != 0)
        return Failed(errno);
    if (::renameat(m_dir.Get(), m_tempName.c_str(), m_dir.Get(), m_name.c_str()) != 0)
        return Failed(errno);
    m_tempName.clear();
    m_placeholder = false;

    // Makes the rename itself durable. Some file systems cannot flush a
    // directory (EINVAL); they need not.
    const int synced = ::fsync(m_dir.Get());
    const int syncError = errno;
    m_dir.Close();
    if (synced != 0 && syncError != EINVAL) {
        m_failure = std::string("the file was replaced, but its folder could not be flushed to "
                                "disk: ")
            + std::strerror(syncError);
        return Fail(m_failure);
    }
    return {};
}

void CAtomicFile::Discard()
{
    m_file.Close();
    m_buffer.clear();
    if (m_dir.IsOpen()) {
        if (!m_tempName.empty())
            ::unlinkat(m_dir.Get(), m_tempName.c_str(), 0);
        struct stat info { };
        if (m_placeholder && ::fstatat(m_dir.Get(), m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && info.st_dev == m_placeholderDevice && info.st_ino == m_placeholderInode
            && info.st_size == 0)
            ::unlinkat(m_dir.Get(), m_name.c_str(), 0);
    }
    m_tempName.clear();
    m_placeholder = false;
    m_dir.Close();
}

Result<void> ReplaceFile(
    const std::string& path, std::string_view text, const ReplaceOptions& options)
{
    CAtomicFile file;
    if (Result<void> opened = file.Open(path, options); !opened)
        return opened;
    if (Result<void> written = file.Write(text); !written)
        return written;
    return file.Commit();
}
