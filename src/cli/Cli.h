// The command line's entry point, kept apart from main() so that the tests
// run it with their own streams.
#pragma once

#include "check/LicenseChecker.h"
#include "io/ExitStatus.h"

#include <chrono>
#include <iosfwd>


// Runs `pellam-cli` with its arguments; `make --days` counts from `today`.
// Returns the exit status.
int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
    std::ostream& err, std::chrono::sys_days today = LocalToday());
