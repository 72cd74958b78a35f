// Shared by the file layer's tests: small files, listings, running a piece of
// a test in a forked child (as another user, under limits, or with a time
// limit for what might never return).
#pragma once

#include "support/TempDir.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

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
