// pellam-cli: licence entries from the command line.
#include "cli/Cli.h"
#include "cli/CliPrompt.h"
#include "io/Limits.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
    std::ios::sync_with_stdio(false);
    // A question waits for an answer only where a person can give one.
    const std::unique_ptr<ITerminal> terminal = OpenTerminal();
    return RunCli(argc, argv, std::cin, std::cout, std::cerr, LocalToday(), terminal.get(),
        ::isatty(STDOUT_FILENO) == 1);
}
