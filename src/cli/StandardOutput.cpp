#include "cli/StandardOutput.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// The failure of the last write, with errno's reason when the write set it.
Failure WriteFailure(int error)
{
    return Fail(std::string("cannot write to standard output: ")
        + (error != 0 ? std::strerror(error) : "the write failed"));
}

} // namespace

Result<void> WriteStandardOutput(std::ostream& out, std::string_view text, bool flush)
{
    errno = 0;
    out.write(text.data(), std::streamsize(text.size()));
    if (flush && out)
        out.flush();
    if (out)
        return {};
    return WriteFailure(errno);
}

Result<void> FlushStandardOutput(std::ostream& out)
{
    return WriteStandardOutput(out, {}, true);
}
