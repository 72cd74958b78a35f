// A file descriptor that closes itself.
#pragma once

#include <utility>

class CFileDescriptor {
public:
    CFileDescriptor() = default;
    explicit CFileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~CFileDescriptor() { Close(); }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    CFileDescriptor(CFileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Hands the descriptor over; the guard no longer closes it.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes now. Returns 0, or -1 with errno set (the descriptor is gone
    // either way, as close(2) leaves it).
    int Close();

private:
    int m_fd = -1;
};
