// The `make` command of pellam-cli: its flags and its run.
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>

namespace CLI {
class App;
}
class IRegistry;
class ITerminal;
struct MakeOptions;

class CMakeLicenseCommand {
public:
    // Adds the `make` subcommand and its flags to `app`.
    explicit CMakeLicenseCommand(CLI::App& app);
    ~CMakeLicenseCommand();

    CMakeLicenseCommand(const CMakeLicenseCommand&) = delete;
    CMakeLicenseCommand& operator=(const CMakeLicenseCommand&) = delete;

    // Whether the command line named `make`.
    bool Parsed() const;

    // Composes the entries on the form's stored values in `registry` and
    // writes them out; a number of days counts from `today`. Questions wait
    // on `terminal`, and are refused without one. What is written to a file,
    // or to `out` unless `outputIsTerminal`, is recorded in the register of
    // issued licences (unless --no-record). Returns the exit status.
    int Run(IRegistry& registry, std::chrono::sys_days today, std::istream& in, std::ostream& out,
        std::ostream& err, ITerminal* terminal, bool outputIsTerminal);

private:
    std::unique_ptr<MakeOptions> m_options;
    CLI::App* m_make = nullptr;
};
