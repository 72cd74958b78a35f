// The command line's entry point, kept apart from main() so that the tests
// run it with their own streams.
#pragma once

#include "check/LicenseChecker.h"
#include "io/ExitStatus.h"
#include "io/Result.h"

#include <chrono>
#include <iosfwd>
#include <string_view>

class ITerminal;

// Runs `pellam-cli` with its arguments; `make --days` counts from `today`.
// Questions wait for an answer on `terminal`, and are refused without one.
// `outputIsTerminal` says that `out` is shown on a terminal: what make
// writes there is a preview, and is not recorded. Returns the exit status.
int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
    std::ostream& err, std::chrono::sys_days today = LocalToday(), ITerminal* terminal = nullptr,
    bool outputIsTerminal = false);

// The one way a command reports a failure: "pellam-cli: " and the failure
// with its place (or `place` where it names none, such as "line 3"), one
// message for each line of its reason. Returns its exit status.
int ReportFailure(std::ostream& err, const Failure& failure, std::string_view place = {});
