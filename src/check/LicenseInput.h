// A licence file read in blocks, its lines handed out one at a time: the
// memory it takes is bounded by the block size and the longest line, not by
// the file.
#pragma once

#include "check/LicenseReader.h"
#include "io/FileDescriptor.h"
#include "io/Result.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CLicenseInput {
public:
    // Called with each line without its line end, how it ends, and whether
    // the line holds only plain bytes (HoldsOnlyPlainBytes).
    using LineSink = std::function<void(std::string_view text, LineEnd ending, bool plain)>;

    // Opens the input named on a command line: "-" is `standardInput`; a
    // regular file, a FIFO or a device is read as it comes; a directory is
    // refused. With `twice`, the input can be read once more after Restart:
    // standard input and anything else that cannot seek back is then kept in
    // an unnamed temporary file as it is read.
    static Result<CLicenseInput> Open(
        const std::string& name, std::istream& standardInput, bool twice = false);

    CLicenseInput(CLicenseInput&&) noexcept = default;
    CLicenseInput& operator=(CLicenseInput&&) noexcept = default;

    // Reads the input to its end, handing each line to `onLine`. The reason
    // of a failure is the system's ("Input/output error").
    Result<void> ReadLines(const LineSink& onLine);

    // Starts the input again from its first byte; only for an input opened
    // with `twice` and read to its end.
    Result<void> Restart();

private:
    CLicenseInput() = default;
    Result<std::size_t> ReadSome(char* to, std::size_t size);

    CFileDescriptor m_file; // the file, or the spool once restarted
    std::istream* m_stream = nullptr; // standard input, while it is read
    CFileDescriptor m_spool; // what was read of an input that cannot seek back
    bool m_seekable = false;
    std::vector<char> m_buffer;
};
