// `pellam-cli issued`: the register of issued licences. Lists its records
// (filtered, or expiring soon), shows one with its chain of renewals, and
// imports licence files and other registers' exports.
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>

namespace CLI {
class App;
}
struct IssuedOptions;

class CIssuedCommand {
public:
    // Adds the `issued` subcommand and its own subcommands to `app`.
    explicit CIssuedCommand(CLI::App& app);
    ~CIssuedCommand();

    CIssuedCommand(const CIssuedCommand&) = delete;
    CIssuedCommand& operator=(const CIssuedCommand&) = delete;

    bool Parsed() const;

    // Exit status: 0 done; 1 a record that is not there, an import refused
    // or the register not written; 2 wrong usage, an input or the register
    // that cannot be read. Days are counted from `today`.
    int Run(std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today);

private:
    std::unique_ptr<IssuedOptions> m_options;
};
