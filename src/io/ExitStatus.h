// The exit status of every command of both programs, and the one rule that
// turns a failure into one.
#pragma once

#include "io/Result.h"

inline constexpr int kExitOk = 0; // done
inline constexpr int kExitFailed
    = 1; // refused or failed: a broken entry, a file that cannot be written
inline constexpr int kExitBadInput = 2; // wrong usage, or an input that cannot be read

inline int ExitStatusOf(const Failure& failure)
{
    return failure.kind == FailureKind::kBadInput ? kExitBadInput : kExitFailed;
}
