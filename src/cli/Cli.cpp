// pellam-cli: its subcommands, the parsing of its arguments and the settings
// commands.
#include "cli/Cli.h"

#include "form/StoredForm.h"

#include "cli/MakeCommand.h"
#include "settings/HiveRegistry.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace {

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

int RunCli(
    int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err)
{
    CLI::App app(
        "pellam-cli: writes licence file entries (SERVER, DAEMON and FEATURE lines)", "pellam-cli");
    app.set_version_flag("--version", std::string("pellam-cli ") + PELLAM_VERSION);
    app.require_subcommand(1, 1);

    CMakeCommand make(app);

    CLI::App* settings = app.add_subcommand(
        "settings", "List the stored form values, or change one with `settings set`");
    settings->require_subcommand(0, 1);
    CLI::App* set
        = settings->add_subcommand("set", "Store one value, e.g. set \"Vendor Name\" Acme");
    std::string settingName, settingText;
    set->add_option("NAME", settingName, "The value's name")->required();
    set->add_option("TEXT", settingText, "The text to store")->required();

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

    CHiveRegistry registry(DefaultHivePath());
    if (make.Parsed())
        return make.Run(registry, in, out, err);
    if (set->parsed())
        return SetSetting(registry, settingName, settingText, err);
    if (settings->parsed())
        return ListSettings(registry, out, err);
    return kExitUsage;
}
