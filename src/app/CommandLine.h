// The command line of `pellam`: --help and --version, answered without a
// window, and an optional licence file to open the window with.
#pragma once

#include <optional>
#include <string>

class QCommandLineParser;

// Describes the options and the one argument to `parser`.
void DescribeCommandLine(QCommandLineParser& parser);

// When the command line asks for --help or --version, answers it on standard
// output and returns the exit status; that needs no display and opens no
// window. Otherwise returns nothing and the window is to open.
std::optional<int> AnswerHelpOrVersion(int& argc, char** argv);

// Reads the command line of the running QApplication, whose own options
// (such as -platform) it has already taken out. Returns the licence file
// named on it, empty when none is. A command line it cannot follow is
// reported on standard error and ends the process with status 1.
std::string ReadLicenseFileArgument();
