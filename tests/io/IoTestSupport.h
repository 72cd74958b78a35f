// Shared by the file layer's tests: small files, listings, running a piece of
// a test in a forked child (as another user, under limits, or with a time
// limit for what might never return).
#pragma once

#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

inline mode_t ModeOf(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every name in a directory, hidden ones included: a left-over file shows.
inline std::set<std::string> Listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

constexpr uid_t kNobody = 65534;

// Gives up root in a child, so that permission bits apply; a test run as an
// ordinary user already is one. False when that is not possible.
inline bool BecomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// Runs `body` in a forked child and returns its exit status: what `body`
// returns, 77 for "skipped", or a signal. The child dies after `seconds`
// (SIGALRM), so a call that would wait forever fails the test instead.
inline int RunInChild(const std::function<int()>& body, unsigned seconds = 10)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds);
        const int status = body();
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

constexpr int kChildSkipped = 77;

// Turns fs.protected_symlinks on while it lives and puts the old value back.
// With it, the kernel does not follow a link that another user planted in a
// sticky world-writable folder, which is what the tests of such links rely on.
class CProtectedSymlinks {
public:
    CProtectedSymlinks()
    {
        m_before = ReadBytes(kSetting);
        if (m_before.empty() || m_before[0] == '1')
            return;
        std::ofstream setting(kSetting);
        setting << "1\n";
        setting.close();
        m_changed = bool(setting);
    }
    ~CProtectedSymlinks()
    {
        if (m_changed)
            std::ofstream(kSetting) << m_before;
    }
    CProtectedSymlinks(const CProtectedSymlinks&) = delete;
    CProtectedSymlinks& operator=(const CProtectedSymlinks&) = delete;

    bool IsOn() const { return ReadBytes(kSetting).starts_with('1'); }

private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
    std::string m_before;
    bool m_changed = false;
};

// Does in `dir` what another user would: makes `dir`/tmp a sticky
// world-writable folder and plants there a link, owned by nobody, to
// `dir`/victim, a file of root's holding "root's file". Gives the link's path.
inline std::string PlantLinkInStickyFolder(const std::string& dir)
{
    const std::string sticky = dir + "/tmp";
    std::filesystem::create_directory(sticky);
    ::chmod(dir.c_str(), 0755);
    ::chmod(sticky.c_str(), 01777);
    WriteBytes(dir + "/victim", "root's file", 0644);
    const std::string planted = sticky + "/evil.lic";
    if (::symlink((dir + "/victim").c_str(), planted.c_str()) != 0
        || ::lchown(planted.c_str(), kNobody, kNobody) != 0)
        ADD_FAILURE() << "cannot plant the link: " << std::strerror(errno);
    return planted;
}
