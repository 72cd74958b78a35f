// Runs pellam-cli in the test's own process, as its main would, with the
// given standard input, and keeps what it wrote to each stream.
#pragma once

#include "cli/Cli.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// The day the tests run on, as far as pellam-cli knows: --days counts from
// it and dates are checked against it, so no result depends on the clock.
inline constexpr std::chrono::sys_days kTestToday
    = std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(2026), std::chrono::December, std::chrono::day(28)));

// `args` come after the program's name.
inline CliRun RunPellamCli(std::vector<std::string> args, const std::string& input = std::string(),
    std::chrono::sys_days today = kTestToday)
{
    args.insert(args.begin(), "pellam-cli");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = RunCli(int(argv.size()), argv.data(), in, out, err, today);
    return { status, out.str(), err.str() };
}

// The same, with standard output going to the file at `outPath` (a device
// such as /dev/full, to see what a run does when its output cannot be
// written); `out` stays empty.
inline CliRun RunPellamCliTo(const std::string& outPath, std::vector<std::string> args,
    const std::string& input = std::string(), std::chrono::sys_days today = kTestToday)
{
    args.insert(args.begin(), "pellam-cli");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::istringstream in(input);
    std::ofstream out(outPath, std::ios::binary);
    std::ostringstream err;
    const int status = RunCli(int(argv.size()), argv.data(), in, out, err, today);
    return { status, std::string(), err.str() };
}
