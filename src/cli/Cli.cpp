// pellam-cli: its subcommands and the parsing of its arguments.
#include "cli/Cli.h"

#include "cli/MakeCommand.h"
#include "cli/SettingsCommand.h"
#include "settings/HiveRegistry.h"

#include <CLI/CLI.hpp>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

int RunCli(
    int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err)
{
    CLI::App app(
        "pellam-cli: writes licence file entries (SERVER, DAEMON and FEATURE lines)", "pellam-cli");
    app.set_version_flag("--version", std::string("pellam-cli ") + PELLAM_VERSION);
    app.require_subcommand(1, 1);

    CMakeCommand make(app);

    CSettingsCommand settings(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        app.exit(e, out, err);
        return kExitUsage;
    }

    LockOptions lock;
    lock.waiting = [&err] {
        err << "pellam-cli: waiting for another program to finish saving the settings\n";
        err.flush();
    };
    // Input larger than memory, or a window that outgrows it, ends the run
    // with a message; nothing has been written by then.
    try {
        CHiveRegistry registry(DefaultHivePath(), lock);
        if (make.Parsed())
            return make.Run(registry, in, out, err);
        if (settings.Parsed())
            return settings.Run(registry, out, err);
    } catch (const std::bad_alloc&) {
        err << "pellam-cli: out of memory; nothing was written\n";
        return kExitFailed;
    } catch (const std::length_error&) {
        err << "pellam-cli: the input is too large; nothing was written\n";
        return kExitFailed;
    }
    return kExitUsage;
}
