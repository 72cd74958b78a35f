// pellam-cli: its subcommands, the parsing of its arguments and the settings
// commands.
#include "cli/Cli.h"

#include "form/StoredForm.h"

#include "cli/MakeCommand.h"
#include "settings/HiveRegistry.h"

#include <CLI/CLI.hpp>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr char kExamples[] = R"(Examples:
  pellam-cli make --feature draw --days 30
  pellam-cli make --input customers.csv -o licenses/acme.lic --yes
  pellam-cli help make)";

// `pellam-cli help [COMMAND]`: the help of the program, or of one command.
int ShowHelp(CLI::App& app, const std::string& command, std::ostream& out, std::ostream& err)
{
    // The formatter is asked directly: App::help() would show the help of
    // the command that was run, which is `help` itself.
    if (command.empty()) {
        out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
        return kExitOk;
    }
    for (const CLI::App* sub : app.get_subcommands({})) {
        if (sub->get_name() == command) {
            out << sub->get_formatter()->make_help(
                sub, app.get_name() + " " + command, CLI::AppFormatMode::Normal);
            return kExitOk;
        }
    }
    err << "pellam-cli: help: there is no command \"" << command
        << "\"\nTry 'pellam-cli help' for the list of commands.\n";
    return kExitUsage;
}

int ListSettings(IRegistry& registry, std::ostream& out, std::ostream& err)
{
    std::vector<StoredValue> values;
    std::string error;
    if (!ListStoredValues(registry, values, error)) {
        err << "pellam-cli: " << error << '\n';
        return kExitFailed;
    }
    for (const StoredValue& value : values)
        out << value.name << '=' << value.text << '\n';
    return kExitOk;
}

int SetSetting(
    IRegistry& registry, const std::string& name, const std::string& text, std::ostream& err)
{
    std::string error;
    if (!SetStoredValue(registry, name, text, error)) {
        err << "pellam-cli: " << error << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

std::chrono::sys_days LocalToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    using namespace std::chrono;
    return sys_days(year_month_day(year(local.tm_year + 1900), month(unsigned(local.tm_mon + 1)),
        day(unsigned(local.tm_mday))));
}

int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
    std::ostream& err, std::chrono::sys_days today)
{
    CLI::App app(
        "pellam-cli: writes licence file entries (SERVER, DAEMON and FEATURE lines)", "pellam-cli");
    app.set_version_flag("--version", std::string("pellam-cli ") + PELLAM_VERSION);
    app.require_subcommand(1, 1);
    app.footer(kExamples);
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

    CLI::App* settings = app.add_subcommand(
        "settings", "List the stored form values, or change one with `settings set`");
    settings->require_subcommand(0, 1);
    CLI::App* set
        = settings->add_subcommand("set", "Store one value, e.g. set \"Vendor Name\" Acme");
    std::string settingName, settingText;
    set->add_option("NAME", settingName, "The value's name")->required();
    set->add_option("TEXT", settingText, "The text to store")->required();

    CLI::App* help = app.add_subcommand("help", "Show the help of pellam-cli or of one command");
    std::string helpCommand;
    help->add_option("COMMAND", helpCommand, "The command to explain");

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

    if (help->parsed())
        return ShowHelp(app, helpCommand, out, err);

    CHiveRegistry registry(DefaultHivePath());
    if (make.Parsed())
        return make.Run(registry, today, in, out, err);
    if (set->parsed())
        return SetSetting(registry, settingName, settingText, err);
    if (settings->parsed())
        return ListSettings(registry, out, err);
    return kExitUsage;
}
