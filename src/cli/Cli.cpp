// pellam-cli: its subcommands and the parsing of its arguments.
#include "cli/Cli.h"

#include "cli/CheckCommand.h"
#include "cli/IssuedCommand.h"
#include "cli/MakeCommand.h"
#include "cli/ReadCommand.h"
#include "cli/SettingsCommand.h"
#include "cli/VerifyCommand.h"
#include "settings/HiveRegistry.h"

#include <CLI/CLI.hpp>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr char kExamples[] = R"(Examples:
  pellam-cli make --feature draw --days 30
  pellam-cli make --input customers.csv -o licenses/acme.lic --yes
  pellam-cli help make)";

// `pellam-cli help [COMMAND...]`: the help of the program, or of one command
// ("help make", "help settings get").
int ShowHelp(CLI::App& app, const std::vector<std::string>& command, std::ostream& out,
    std::ostream& err)
{
    // The formatter is asked directly: App::help() would show the help of
    // the command that was run, which is `help` itself.
    const CLI::App* shown = &app;
    std::string name = app.get_name();
    for (const std::string& word : command) {
        const CLI::App* sub = nullptr;
        for (const CLI::App* candidate : shown->get_subcommands({})) {
            if (candidate->get_name() == word)
                sub = candidate;
        }
        if (!sub) {
            std::string asked;
            for (const std::string& each : command)
                asked += (asked.empty() ? "" : " ") + each;
            err << "pellam-cli: help: there is no command \"" << asked
                << "\"\nTry 'pellam-cli help' for the list of commands.\n";
            return kExitBadInput;
        }
        shown = sub;
        name += " " + word;
    }
    out << shown->get_formatter()->make_help(shown, name, CLI::AppFormatMode::Normal);
    return kExitOk;
}

} // namespace

int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
    std::ostream& err, std::chrono::sys_days today)
{
    CLI::App app(
        "pellam-cli: writes licence file entries (SERVER, DAEMON and FEATURE lines)", "pellam-cli");
    app.set_version_flag("--version", std::string("pellam-cli ") + PELLAM_VERSION);
    app.require_subcommand(1, 1);
    // The parser's own complaints read like every other message, and point
    // at the help of the command they are about.
    app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
        std::string command = "pellam-cli help";
        for (const CLI::App* sub : failed->get_subcommands())
            command += " " + sub->get_name();
        return "pellam-cli: " + std::string(e.what()) + "\nTry '" + command
            + "' for more information.\n";
    });

    CMakeCommand make(app);
    CCheckCommand check(app);
    CReadCommand read(app);
    CSettingsCommand settings(app);
    CIssuedCommand issued(app);
    CVerifyCommand verify(app);

    CLI::App* help = app.add_subcommand("help", "Show the help of pellam-cli or of one command");
    std::vector<std::string> helpCommand;
    help->add_option("COMMAND", helpCommand, "The command to explain, e.g. make or settings get");
    // Set after the commands are made, which would otherwise take these
    // examples of the program as their own.
    app.footer(kExamples);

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
        return kExitBadInput;
    }

    if (help->parsed())
        return ShowHelp(app, helpCommand, out, err);

    LockOptions lock;
    lock.waiting = [&err] {
        err << "pellam-cli: waiting for another program to finish saving the settings\n";
        err.flush();
    };
    // Input larger than memory, or a window that outgrows it, ends the run
    // with a message; nothing has been written by then.
    try {
        if (check.Parsed())
            return check.Run(in, out, err, today);
        if (read.Parsed())
            return read.Run(in, out, err, today);
        if (issued.Parsed())
            return issued.Run(in, out, err, today);
        if (verify.Parsed())
            return verify.Run(in, out, err, today);
        CHiveRegistry registry(DefaultHivePath(), lock);
        if (make.Parsed())
            return make.Run(registry, today, in, out, err);
        if (settings.Parsed())
            return settings.Run(registry, out, err);
    } catch (const std::bad_alloc&) {
        err << "pellam-cli: out of memory; nothing was written\n";
        return kExitFailed;
    } catch (const std::length_error&) {
        err << "pellam-cli: the input is too large; nothing was written\n";
        return kExitFailed;
    }
    return kExitBadInput;
}
