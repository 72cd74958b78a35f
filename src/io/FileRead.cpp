// Reading files whole, refusing what is not a regular file before it blocks,
// and mapping large inputs.
#include "io/FileRead.h"

#include "io/FileDescriptor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>
#include <new>
#include <stdexcept>

namespace {

constexpr std::size_t kChunk = 1 << 16;

Failure SystemFailure(int error)
{
    return Fail(std::strerror(error));
}

bool HasNul(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}

// Reads to the end into `text`, whose capacity may already be reserved.
// Returns 0 or an errno value.
int ReadInto(int fd, std::string& text)
{
    for (;;) {
        // Read straight into the string's spare room, growing it when full. A
        // regular file's text was reserved one byte larger than the file, so
        // its end is seen without growing.
        if (text.capacity() == text.size())
            text.reserve(text.size() < kChunk ? kChunk : text.size() * 2);
        const std::size_t at = text.size();
        const std::size_t room = text.capacity() - at;
        text.resize(text.capacity());
        const ssize_t got = ::read(fd, text.data() + at, room);
        text.resize(at + (got > 0 ? std::size_t(got) : 0));
        if (got == 0)
            return 0;
        if (got < 0 && errno != EINTR)
            return errno;
    }
}

// Everything left to read from `fd`, as text. `expected` is the size the
// text is likely to have (a regular file's size, or 0 when not known); one
// byte more is reserved, so a file's end is seen without growing.
Result<std::string> ReadAll(int fd, std::size_t expected)
{
    try {
        std::string text;
        if (expected != 0)
            text.reserve(expected + 1);
        if (const int error = ReadInto(fd, text))
            return SystemFailure(error);
        return text;
    } catch (const std::bad_alloc&) {
        return SystemFailure(ENOMEM);
    } catch (const std::length_error&) {
        return SystemFailure(EFBIG);
    }
}

// Opens `path` for reading without waiting on a FIFO or a device, and checks
// that it is a regular file. ENOENT is returned as such for the caller.
Result<CFileDescriptor> OpenRegular(const std::string& path, struct stat& info, int& openError)
{
    openError = 0;
    if (HasNul(path))
        return SystemFailure(EINVAL);
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        openError = errno;
        return SystemFailure(errno);
    }
    if (::fstat(fd.Get(), &info) != 0)
        return SystemFailure(errno);
    if (!S_ISREG(info.st_mode))
        return Fail(S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    // Reads of a regular file never wait anyway; blocking mode keeps them plain.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return SystemFailure(errno);
    return fd;
}

} // namespace

Result<std::optional<std::string>> ReadFileIfPresent(const std::string& path)
{
    struct stat info { };
    int openError = 0;
    Result<CFileDescriptor> fd = OpenRegular(path, info, openError);
    if (!fd) {
        if (openError == ENOENT)
            return std::optional<std::string>();
        return Fail(fd.reason());
    }
    Result<std::string> text = ReadAll(fd->Get(), std::size_t(info.st_size));
    if (!text)
        return Fail(text.reason());
    return std::optional<std::string>(std::move(*text));
}

Result<std::string> ReadStream(std::istream& in)
{
    try {
        std::string text;
        std::streambuf* buffer = in.rdbuf();
        for (;;) {
            const std::size_t at = text.size();
            text.resize(at + kChunk);
            const std::streamsize got = buffer ? buffer->sgetn(text.data() + at, kChunk) : 0;
            text.resize(at + std::size_t(got > 0 ? got : 0));
            if (got <= 0)
                break;
        }
        if (in.bad())
            return SystemFailure(EIO);
        return text;
    } catch (const std::bad_alloc&) {
        return SystemFailure(ENOMEM);
    } catch (const std::length_error&) {
        return SystemFailure(EFBIG);
    }
}

CInputText::CInputText(std::string text)
    : m_text(std::move(text))
{
}

CInputText::~CInputText()
{
    Unmap();
}

CInputText::CInputText(CInputText&& other) noexcept
    : m_mapped(std::exchange(other.m_mapped, nullptr))
    , m_mappedSize(std::exchange(other.m_mappedSize, 0))
    , m_text(std::move(other.m_text))
{
}

CInputText& CInputText::operator=(CInputText&& other) noexcept
{
    if (this != &other) {
        Unmap();
        m_mapped = std::exchange(other.m_mapped, nullptr);
        m_mappedSize = std::exchange(other.m_mappedSize, 0);
        m_text = std::move(other.m_text);
    }
    return *this;
}

std::string_view CInputText::Text() const
{
    if (m_mapped != nullptr)
        return std::string_view(static_cast<const char*>(m_mapped), m_mappedSize);
    return m_text;
}

void CInputText::Unmap()
{
    if (m_mapped != nullptr)
        ::munmap(m_mapped, m_mappedSize);
    m_mapped = nullptr;
    m_mappedSize = 0;
}

Result<CInputText> OpenInput(const std::string& name, std::istream& standardInput)
{
    if (name == "-") {
        Result<std::string> text = ReadStream(standardInput);
        if (!text)
            return Fail(text.reason());
        return CInputText(std::move(*text));
    }
    if (HasNul(name))
        return SystemFailure(EINVAL);
    // The user named this input, so a FIFO may well be waited on here.
    CFileDescriptor fd(::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen())
        return SystemFailure(errno);
    struct stat info { };
    if (::fstat(fd.Get(), &info) != 0)
        return SystemFailure(errno);
    if (S_ISDIR(info.st_mode))
        return SystemFailure(EISDIR);
    if (!S_ISREG(info.st_mode)) {
        Result<std::string> text = ReadAll(fd.Get(), 0);
        if (!text)
            return Fail(text.reason());
        return CInputText(std::move(*text));
    }
    CInputText input;
    if (info.st_size == 0)
        return input;
    if (std::uintmax_t(info.st_size) > SIZE_MAX)
        return SystemFailure(EFBIG);
    const std::size_t size = std::size_t(info.st_size);
    // The whole file is read at once, so its pages are brought in up front.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.Get(), 0);
    if (mapped == MAP_FAILED) {
        // Some file systems cannot map; read those instead.
        Result<std::string> text = ReadAll(fd.Get(), size);
        if (!text)
            return Fail(text.reason());
        return CInputText(std::move(*text));
    }
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    input.m_mapped = mapped;
    input.m_mappedSize = size;
    return input;
}
