// The `settings` command of pellam-cli: listing the stored form values with
// their defaults, and getting, setting and removing them by name.
#pragma once

#include <iosfwd>
#include <memory>

namespace CLI {
class App;
}
class IRegistry;
struct SettingsOptions;

class CSettingsCommand {
public:
    // Adds the `settings` subcommand and its own subcommands to `app`.
    explicit CSettingsCommand(CLI::App& app);
    ~CSettingsCommand();

    CSettingsCommand(const CSettingsCommand&) = delete;
    CSettingsCommand& operator=(const CSettingsCommand&) = delete;

    // Whether the command line named `settings`.
    bool Parsed() const;

    // Runs the command on the values in `registry`. Returns the exit status.
    int Run(IRegistry& registry, std::ostream& out, std::ostream& err);

private:
    std::unique_ptr<SettingsOptions> m_options;
};
