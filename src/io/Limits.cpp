// What the programs do when they reach a limit of the system.
#include "io/Limits.h"

#include <csignal>

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
