// The command line's entry point, kept apart from main() so that the tests
// run it with their own streams.
#pragma once

#include <iosfwd>

// Runs `pellam-cli` with its arguments. Returns the exit status: 0 success,
// 1 refused or failed, 2 usage error.
int RunCli(
    int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);
