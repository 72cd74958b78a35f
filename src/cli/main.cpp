// pellam-cli: licence entries from the command line.
#include "cli/Cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
