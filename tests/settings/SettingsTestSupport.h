// Shared by the settings tests: a fresh configuration home per test case,
// whole-file reads and writes, a look at which files a directory holds, and
// a result's failure as the user reads it.
#pragma once

#include "io/Result.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The hive goes where the program would put it below this configuration home.
class CConfigHome {
public:
    CConfigHome() = default;
    ~CConfigHome()
    {
        // Tests take permissions away; give them back so that all can go.
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(m_dir.Path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(m_dir.Path(), ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    CConfigHome(const CConfigHome&) = delete;
    CConfigHome& operator=(const CConfigHome&) = delete;

    const std::string& Path() const { return m_dir.Path(); }
    std::string HiveDir() const { return m_dir / "pellam32"; }
    std::string HivePath() const { return HiveDir() + "/system.reg"; }

private:
    CTempDir m_dir;
};

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The names in `dir`, sorted; empty when it does not exist.
inline std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The failure of `result` as its message reads, or the empty text when it
// succeeded.
template <class T> std::string ErrorOf(const Result<T>& result)
{
    return result ? std::string() : FailureText(result.failure());
}

// Permission bits do not stop root, so tests that rely on them skip there.
#define SKIP_WHEN_ROOT()                                                                           \
    do {                                                                                           \
        if (::geteuid() == 0)                                                                      \
            GTEST_SKIP() << "permission bits do not apply to root";                                \
    } while (0)
