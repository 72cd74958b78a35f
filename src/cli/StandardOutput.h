// Writing to standard output with every write checked: output that a full
// device or a closed pipe lost is a failure that names the system's reason,
// never a success.
#pragma once

#include "io/Result.h"

#include <iosfwd>
#include <string_view>

// Writes `text` to `out` (standard output), then flushes it when `flush`.
// The failure reads "cannot write to standard output: REASON".
Result<void> WriteStandardOutput(std::ostream& out, std::string_view text, bool flush = true);

// Flushes `out`; fails as WriteStandardOutput does, also when an earlier
// write to it failed unchecked.
Result<void> FlushStandardOutput(std::ostream& out);
