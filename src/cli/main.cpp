// pellam-cli: licence entries from the command line.
#include "cli/Cli.h"
#include "io/Limits.h"

#include <iostream>

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
    std::ios::sync_with_stdio(false);
    return RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
