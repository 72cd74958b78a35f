// Reading a licence file in blocks.
#include "check/LicenseInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>

namespace {

// Large enough that a system call's cost is lost in the block's, small
// enough that the block stays in the processor's cache while it is read.
constexpr std::size_t kBlockSize = 256 * 1024;

Failure SystemFailure(int error)
{
    return Fail(std::strerror(error));
}

// An unnamed file in the temporary directory that goes with its descriptor.
Result<CFileDescriptor> OpenSpool()
{
    const char* dir = std::getenv("TMPDIR");
    const std::string directory = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    CFileDescriptor fd(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd.IsOpen())
        return fd;
    // Some file systems have no unnamed files: make a named one and unlink it.
    std::string path = directory + "/pellam-read.XXXXXX";
    fd = CFileDescriptor(::mkostemp(path.data(), O_CLOEXEC));
    if (!fd.IsOpen())
        return Fail(
            std::string("cannot keep standard input in a temporary file: ") + std::strerror(errno));
    ::unlink(path.c_str());
    return fd;
}

Result<void> WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Fail(std::string("cannot keep standard input in a temporary file: ")
                + std::strerror(written < 0 ? errno : EIO));
        data += written;
        size -= std::size_t(written);
    }
    return {};
}

} // namespace

Result<CLicenseInput> CLicenseInput::Open(
    const std::string& name, std::istream& standardInput, bool twice)
{
    CLicenseInput input;
    if (name == "-") {
        input.m_stream = &standardInput;
    } else {
        if (name.find('\0') != std::string::npos)
            return SystemFailure(EINVAL);
        // The user named this input, so a FIFO may well be waited on here.
        input.m_file = CFileDescriptor(::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
        if (!input.m_file.IsOpen())
            return SystemFailure(errno);
        struct stat info { };
        if (::fstat(input.m_file.Get(), &info) != 0)
            return SystemFailure(errno);
        if (S_ISDIR(info.st_mode))
            return SystemFailure(EISDIR);
        input.m_seekable = S_ISREG(info.st_mode);
        if (input.m_seekable)
            ::posix_fadvise(input.m_file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    if (twice && !input.m_seekable) {
        Result<CFileDescriptor> spool = OpenSpool();
        if (!spool)
            return spool.failure();
        input.m_spool = std::move(*spool);
    }
    return input;
}

Result<std::size_t> CLicenseInput::ReadSome(char* to, std::size_t size)
{
    std::size_t got = 0;
    if (m_stream != nullptr) {
        m_stream->read(to, std::streamsize(size));
        got = std::size_t(m_stream->gcount());
        if (m_stream->bad())
            return SystemFailure(errno != 0 ? errno : EIO);
    } else {
        for (;;) {
            const ssize_t n = ::read(m_file.Get(), to, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return SystemFailure(errno);
            got = std::size_t(n);
            break;
        }
    }
    if (m_spool.IsOpen() && got > 0) {
        if (Result<void> kept = WriteAll(m_spool.Get(), to, got); !kept)
            return kept.failure();
    }
    return got;
}

Result<void> CLicenseInput::ReadLines(const LineSink& onLine)
{
    if (m_buffer.size() < kBlockSize)
        m_buffer.resize(kBlockSize);
    std::size_t begin = 0, end = 0; // the bytes read and not yet handed out
    for (bool atEnd = false; !atEnd;) {
        // The start of an unfinished line moves to the front; a line longer
        // than the buffer makes it grow.
        if (begin > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        if (end == m_buffer.size())
            m_buffer.resize(m_buffer.size() * 2);
        const Result<std::size_t> got = ReadSome(m_buffer.data() + end, m_buffer.size() - end);
        if (!got)
            return got.failure();
        atEnd = *got == 0;
        end += *got;

        // Whole lines only, but at the end, so that a CR LF is never split.
        std::size_t complete = end;
        if (!atEnd) {
            const void* lastLf = ::memrchr(m_buffer.data(), '\n', end);
            if (lastLf == nullptr)
                continue;
            complete = std::size_t(static_cast<const char*>(lastLf) - m_buffer.data()) + 1;
        }
        const std::string_view lines(m_buffer.data(), complete);
        const bool plain = HoldsOnlyPlainBytes(lines);
        ForEachLine(
            lines, [&](std::string_view text, LineEnd ending) { onLine(text, ending, plain); });
        begin = complete;
    }
    // A command may hold many inputs open between two readings.
    std::vector<char>().swap(m_buffer);
    return {};
}

Result<void> CLicenseInput::Restart()
{
    if (m_spool.IsOpen()) {
        m_file = std::move(m_spool);
        m_stream = nullptr;
        m_seekable = true;
    }
    if (!m_seekable)
        return SystemFailure(ESPIPE);
    if (::lseek(m_file.Get(), 0, SEEK_SET) != 0)
        return SystemFailure(errno);
    return {};
}
