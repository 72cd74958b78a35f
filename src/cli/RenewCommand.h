// The `renew` command of pellam-cli: issues recorded licences again with a
// new expiration, each new record linked to the one it renews.
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>

namespace CLI {
class App;
}
class IRegistry;
class ITerminal;
struct RenewOptions;

class CRenewCommand {
public:
    // Adds the `renew` subcommand and its flags to `app`.
    explicit CRenewCommand(CLI::App& app);
    ~CRenewCommand();

    CRenewCommand(const CRenewCommand&) = delete;
    CRenewCommand& operator=(const CRenewCommand&) = delete;

    bool Parsed() const;

    // Exit status: 0 done; 1 a record that is not there, an entry refused, a
    // question answered No, the output or the register that could not be
    // written or read; 2 wrong usage. The rest as `make` runs.
    int Run(IRegistry& registry, std::chrono::sys_days today, std::ostream& out, std::ostream& err,
        ITerminal* terminal, bool outputIsTerminal);

private:
    std::unique_ptr<RenewOptions> m_options;
};
