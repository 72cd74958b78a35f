// Temporary directories for tests that work on real files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// A fresh directory under TMPDIR (or /tmp), removed with everything in it.
class CTempDir {
public:
    CTempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pellam-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary directory");
        m_path = pattern;
    }
    ~CTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Makes another directory the current one for as long as it lives.
class CCurrentDir {
public:
    explicit CCurrentDir(const std::string& path)
        : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~CCurrentDir() { std::filesystem::current_path(m_old); }
    CCurrentDir(const CCurrentDir&) = delete;
    CCurrentDir& operator=(const CCurrentDir&) = delete;

private:
    std::filesystem::path m_old;
};
