// `pellam-cli check FILE...`: tells, line and column exact, whether licence
// files will work.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

class CCheckCommand {
public:
    explicit CCheckCommand(CLI::App& app);

    bool Parsed() const;

    // Exit status: 0 no errors, 1 an error in any file or output that could
    // not be written, 2 a file that cannot be read.
    int Run(
        std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const;

private:
    CLI::App* m_command;
    std::vector<std::string> m_files;
    bool m_json = false;
};
