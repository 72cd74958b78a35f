// `pellam-cli verify FILE...`: whether each entry of licence files is what
// the register says was issued, compared on fields, not bytes.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

class CVerifyCommand {
public:
    explicit CVerifyCommand(CLI::App& app);

    bool Parsed() const;

    // Exit status: 0 every entry matches an issued record, 1 an entry was
    // changed or never issued (or a line cannot be read as an entry), 2 a
    // file or the register cannot be read.
    int Run(
        std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const;

private:
    CLI::App* m_command;
    std::vector<std::string> m_files;
    bool m_json = false;
};
