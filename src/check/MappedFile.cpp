// Mapping a licence file for the reader.
#include "check/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>

namespace {

// Takes the error number as an argument rather than reading errno itself, because the callers that
// close the descriptor first save errno, which that close may change.
Failure CannotRead(const std::string& path, int error)
{
    return Fail("cannot read \"" + path + "\": " + std::strerror(error));
}

} // namespace

Result<std::unique_ptr<CMappedFile>> CMappedFile::Open(const std::string& path, std::istream& in)
{
    std::unique_ptr<CMappedFile> file(new CMappedFile);
    // "-" reads all of `in` into m_buffer. Only bad() counts as a failure: reading to the end
    // normally sets eofbit and failbit.
    if (path == "-") {
        file->m_buffer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return Fail("cannot read standard input");
        file->m_text = file->m_buffer;
        return file;
    }

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return CannotRead(path, errno);
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return CannotRead(path, error);
    }
    // A directory is refused with EISDIR rather than passed on to be read.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return CannotRead(path, EISDIR);
    }
    // Only regular files with at least one byte are mapped, since mmap refuses a length of zero.
    // An empty file falls through to the read loop, whose first read returns 0, so its text is
    // empty.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        void* mapping = ::mmap(
            nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        // The descriptor can be closed once the mapping exists, and the mapping stays valid. A
        // failed mapping is not an error: the file is read into the buffer instead.
        if (mapping != MAP_FAILED) {
            ::close(fd);
            ::madvise(mapping, std::size_t(st.st_size), MADV_SEQUENTIAL);
            file->m_mapping = mapping;
            file->m_mappedSize = std::size_t(st.st_size);
            file->m_text = std::string_view(static_cast<const char*>(mapping), file->m_mappedSize);
            return file;
        }
    }
    // A pipe, a device, or a file that cannot be mapped: read it to its end.
    char chunk[1 << 16];
    for (;;) {
        // A read interrupted by a signal (EINTR) is retried; any other error closes the descriptor
        // and is reported.
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return CannotRead(path, error);
        }
        file->m_buffer.append(chunk, std::size_t(got));
    }
    ::close(fd);
    // m_text views m_buffer, which is not changed afterwards, so the view stays valid as long as
    // the object lives.
    file->m_text = file->m_buffer;
    return file;
}

CMappedFile::~CMappedFile()
{
    // Only a mapped file holds memory of its own to unmap; m_buffer frees itself.
    if (m_mapping)
        ::munmap(m_mapping, m_mappedSize);
}
