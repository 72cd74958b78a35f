// Replacing a file atomically: readers and a crash see the old file whole or
// the new one whole, never a part, and no other user sees the new text
// before it carries the final owner and permission bits.
//
// The rules, the same for every file the program writes:
// - The new text goes into a temporary file in the target's directory. On
//   Linux it has no name (O_TMPFILE) until it is complete, so a killed
//   process leaves nothing; where the file system refuses that, it is a
//   named file created exclusively with mode 0600. The unnamed file gets a
//   name of the same pattern just before it is renamed. Each save first
//   removes files of that pattern left over by saves that were killed: all
//   of them when the caller holds the lock that every save of the file
//   takes, those older than a minute otherwise.
// - Before any data is written the temporary file gets the old file's owner
//   and permission bits (a new file: the caller's mode less the umask).
// - Data is written with every count checked, flushed to disk, and the file
//   renamed over the target; then the directory is flushed as well.
// - A symbolic link at the path is kept and the file it leads to replaced.
//   The kernel follows the link (so its protections, such as
//   fs.protected_symlinks, apply), and the program asks it where the link
//   led through /proc/self/fd.
// - An existing file must be a regular file whose mode gives its owner write
//   permission, and which the user may write: a file made read-only is
//   refused even for root.
// - Any failure to look the path up, other than "no such file", is a
//   failure, never taken for a missing file.
// - On failure the temporary file is removed and the old file is untouched.
//
// Failure reasons are the system's own words ("File too large"); the caller
// says which file it was.
#pragma once

#include "io/Directories.h"
#include "io/FileDescriptor.h"
#include "io/Result.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

struct ReplaceOptions {
    // Permission bits of a file new to the disk, less the umask.
    mode_t newFileMode = 0666;
    // False: always use a named temporary file, as on a file system that
    // refuses unnamed ones. For tests of that road.
    bool unnamedTemporary = true;
    // The caller holds the lock that every save of this file takes: any
    // temporary file of an earlier save was left by one that was killed.
    bool callerHoldsLock = false;
    // Whom a file new to the disk belongs to; with kFolderOwner, a link to a
    // missing file is not followed to create it for another user.
    NewOwner newOwner = NewOwner::kUser;
};

// What a path leads to, looked up as the atomic replacement would.
struct FileEntry {
    bool exists = false;
    struct stat info { };
    // A regular file that may be replaced (see the rules above).
    bool writable = false;
};

// Looks `path` up, following links through the kernel. A missing entry (or a
// link to one) is `exists == false`; any other error is a failure.
Result<FileEntry> LookUpFile(const std::string& path);

// Writes a replacement for one file as it is composed:
//   CAtomicFile file;
//   if (auto opened = file.Open(path); !opened) ...
//   file.Write(chunk) ... ; file.Commit();
// Destroying it before Commit, or any failure, removes the temporary file and
// leaves the old file as it was. Writes are gathered into large ones.
class CAtomicFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Makes the temporary file for replacing `path`, with its final owner and
    // permission bits. Fails when `path` cannot be replaced.
    Result<void> Open(const std::string& path, const ReplaceOptions& options = {});
    // Adds `data`. After a failure every further call fails the same way.
    Result<void> Write(std::string_view data);
    // Flushes everything to disk and puts the new file in the target's place.
    Result<void> Commit();
    // Gives up: removes the temporary file; the target stays as it was.
    void Discard();

    bool IsOpen() const { return m_file.IsOpen(); }

private:
    struct Target;
    Result<Target> FindTarget(const std::string& path, const ReplaceOptions& options);
    Result<void> CreateThroughLink(const std::string& path, const ReplaceOptions& options,
        CFileDescriptor& target, struct stat& info);
    Result<void> OpenFolder(const std::string& real);
    Result<void> CreateTemporary(const ReplaceOptions& options, uid_t targetOwner);
    Result<void> GiveOwnerAndMode(const Target& target, const ReplaceOptions& options);
    Result<void> Flush();
    // Gives up (see Discard) and keeps `reason` as the first failure.
    Failure Failed(int error);
    Failure Failed(std::string reason);

    CFileDescriptor m_dir; // the target's directory
    CFileDescriptor m_file; // the temporary file
    std::string m_name; // the target's name in m_dir
    std::string m_tempName; // the temporary file's name in m_dir, once it has one
    std::string m_buffer;
    std::string m_failure; // the first failure; sticks
    // A dangling link's target, created to find where it leads; removed again
    // when the save does not complete.
    bool m_placeholder = false;
    dev_t m_placeholderDevice = 0;
    ino_t m_placeholderInode = 0;
};

// Replaces the file at `path` by one holding `text`, by the rules above.
Result<void> ReplaceFile(
    const std::string& path, std::string_view text, const ReplaceOptions& options = {});
