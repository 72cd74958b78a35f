// The command line's entry point, kept apart from main() so that the tests
// run it with their own streams.
#pragma once

#include "check/LicenseChecker.h"

#include <chrono>
#include <iosfwd>

// The exit status of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // refused or failed
inline constexpr int kExitUsage = 2; // the arguments or the input are wrong

// Runs `pellam-cli` with its arguments; `make --days` counts from `today`.
// Returns the exit status.
int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
    std::ostream& err, std::chrono::sys_days today = LocalToday());
