// Reading files whole: settings and other small files, which must be regular
// files, and the command line's input, which may be large (mapped) or a pipe.
//
// Failure reasons are the system's own words ("No such file or directory",
// "not a regular file"); the caller says which file it was.
#pragma once

#include "io/Result.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// The whole regular file at `path`, or no text (std::nullopt) when it is
// missing. Anything else (a directory, a FIFO, a device) is refused before a
// read could wait on it: the file is opened without blocking and checked
// with fstat first. Any other error (no permission, a loop of links) is a
// failure.
Result<std::optional<std::string>> ReadFileIfPresent(const std::string& path);

// Everything left in `in`, read in large chunks.
Result<std::string> ReadStream(std::istream& in);

// Input text that is either a mapping of a regular file or text read whole.
// Moves, never copies; the mapping goes with the object.
class CInputText {
public:
    CInputText() = default;
    explicit CInputText(std::string text);
    ~CInputText();
    CInputText(CInputText&& other) noexcept;
    CInputText& operator=(CInputText&& other) noexcept;
    CInputText(const CInputText&) = delete;
    CInputText& operator=(const CInputText&) = delete;

    std::string_view Text() const;

private:
    friend Result<CInputText> OpenInput(const std::string& name, std::istream& standardInput);
    void Unmap();

    void* m_mapped = nullptr;
    std::size_t m_mappedSize = 0;
    std::string m_text;
};

// Input named on a command line: "-" is `standardInput`, read to its end; a
// regular file is mapped, so a large input is not copied; a pipe or another
// stream (a FIFO, /dev/stdin, a process substitution) is read to its end. A
// directory is refused.
//
// A mapped file that another program shortens while it is being read ends
// the reading process (SIGBUS), as with any mapped input.
Result<CInputText> OpenInput(const std::string& name, std::istream& standardInput);
