// A file descriptor that closes itself.
#include "io/FileDescriptor.h"

#include <unistd.h>

CFileDescriptor& CFileDescriptor::operator=(CFileDescriptor&& other) noexcept
{
    // A self-move would otherwise close the descriptor, then take -1 from itself.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int CFileDescriptor::Close()
{
    // Already closed or released: nothing to close, and 0 as if it succeeded.
    if (m_fd < 0)
        return 0;
    return ::close(std::exchange(m_fd, -1));
}
