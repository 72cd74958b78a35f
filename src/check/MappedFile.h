// A file's bytes for reading in one pass without copying: a regular file is
// mapped into memory; standard input or a pipe is read into a buffer.
#pragma once

#include "io/Result.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

class CMappedFile {
public:
    // Opens `path` for reading; "-" reads all of `in`.
    static Result<std::unique_ptr<CMappedFile>> Open(const std::string& path, std::istream& in);

    ~CMappedFile();
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    std::string_view Text() const { return m_text; }

private:
    CMappedFile() = default;

    void* m_mapping = nullptr;
    std::size_t m_mappedSize = 0;
    std::string m_buffer;
    std::string_view m_text;
};
