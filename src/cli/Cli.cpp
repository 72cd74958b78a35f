// pellam-cli: its commands, the parsing of its arguments, and the one place
// where a failure becomes a message and an exit status.
#include "cli/Cli.h"

#include "cli/CheckCommand.h"
#include "cli/IssuedCommand.h"
#include "cli/MakeCommand.h"
#include "cli/ReadCommand.h"
#include "cli/RenewCommand.h"
#include "cli/SettingsCommand.h"
#include "cli/StandardOutput.h"
#include "cli/VerifyCommand.h"
#include "settings/HiveRegistry.h"
#include "text/Printable.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr char kExamples[] = R"(Examples:
  pellam-cli make --feature draw --days 30
  pellam-cli make --input customers.csv -o licenses/acme.lic --yes
  pellam-cli help make)";

// The parser reads an argument that ends in a closing bracket, such as
// "[a,b]", as a list when it goes to an option or argument that takes
// several values, and a value such as "[a]" would lose its brackets. No
// argument of pellam-cli is a list: every argument is one text. So each
// argument ending in "]" gets a NUL after it, which the parser does not take
// for a list, and every value has it taken away again before a command sees
// it. No argument can hold a NUL, so every NUL after a "]" is such a mark.
constexpr std::string_view kWholeMark = std::string_view("]\0", 2);

// The arguments after the program's name, last first as the parser takes
// them, each marked as a whole text.
std::vector<std::string> ParserArguments(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    for (int i = argc - 1; i > 0; --i) {
        std::string arg = argv[i];
        if (!arg.empty() && arg.back() == ']')
            arg += '\0';
        args.push_back(std::move(arg));
    }
    return args;
}

std::string Unmarked(std::string text)
{
    for (std::size_t at = text.find(kWholeMark); at != std::string::npos;
         at = text.find(kWholeMark, at + 1))
        text.erase(at + 1, 1);
    return text;
}

// Takes the marks away from every value of every option and argument of
// `app` and its commands before any check or command sees it.
void KeepArgumentsWhole(CLI::App& app)
{
    for (CLI::Option* option : app.get_options()) {
        option->transform(CLI::Validator(
            [](std::string& value) {
                value = Unmarked(std::move(value));
                return std::string();
            },
            std::string()));
    }
    for (CLI::App* command : app.get_subcommands({}))
        KeepArgumentsWhole(*command);
}

// The number of one-byte edits between `a` and `b`.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                { row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The candidate that `word` most likely misspells: one that it begins, or
// one at most two edits away that keeps more than half of it. None when no
// candidate is that near.
std::optional<std::string> Nearest(
    std::string_view word, const std::vector<std::string>& candidates)
{
    std::optional<std::string> nearest;
    std::size_t best = 3;
    for (const std::string& candidate : candidates) {
        const bool begins = word.size() >= 3 && candidate.starts_with(word);
        const std::size_t distance = begins ? 0 : EditDistance(word, candidate);
        if (distance < best && distance * 2 < word.size()) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

std::vector<std::string> CommandNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({}))
        names.push_back(command->get_name());
    return names;
}

std::vector<std::string> OptionNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates,
    const std::string& prefix = std::string())
{
    const std::optional<std::string> nearest = Nearest(word, candidates);
    return nearest ? "; did you mean " + Quote(prefix + *nearest) + "?" : std::string();
}

// What is wrong with `word`, an argument that `command` (named by `words`
// after the program's name, "settings") could not place.
std::string UnplacedArgumentText(
    const CLI::App& command, const std::string& words, const std::string& word)
{
    if (word.size() > 1 && word.front() == '-') {
        const std::string name = word.substr(0, word.find('='));
        return "unknown option " + Quote(name) + DidYouMean(name, OptionNames(command));
    }
    if (!command.get_subcommands({}).empty()) {
        const std::string prefix = words.empty() ? std::string() : words + " ";
        return "unknown command " + Quote(prefix + word)
            + DidYouMean(word, CommandNames(command), prefix);
    }
    return "unexpected argument " + Quote(word);
}

// The message for a command line that the parser refused.
std::string ParseFailureText(
    const CLI::App& app, const CLI::App& command, const std::string& words, const CLI::Error& e)
{
    const std::vector<std::string> left = app.remaining(true);
    if (!left.empty())
        return UnplacedArgumentText(command, words, Unmarked(left.front()));
    if (&command == &app && dynamic_cast<const CLI::RequiredError*>(&e)) {
        const std::vector<const CLI::App*> commands = app.get_subcommands({});
        std::string text = "no command given; the commands are ";
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (i > 0)
                text += i + 1 == commands.size() ? " and " : ", ";
            text += commands[i]->get_name();
        }
        return text;
    }
    return Printable(Unmarked(e.what()));
}

// Writes the help or the version that `e` asks for. The parser's own writing
// ends with a flush that nobody checks, whose failure would lose the system's
// reason, so the text is gathered first and written with every write checked.
int AnswerCall(CLI::App& app, const CLI::Error& e, std::ostream& out, std::ostream& err)
{
    std::ostringstream answer;
    const int status = app.exit(e, answer, err);
    if (Result<void> written = WriteStandardOutput(out, answer.view()); !written)
        return ReportFailure(err, written.failure());
    return status;
}

// Parses the command line. Returns the exit status when that is all there is
// to do (help, the version, or a command line that cannot be understood).
std::optional<int> Parse(
    CLI::App& app, int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    try {
        app.parse(ParserArguments(argc, argv));
        return std::nullopt;
    } catch (const CLI::CallForHelp& e) {
        return AnswerCall(app, e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return AnswerCall(app, e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return AnswerCall(app, e, out, err);
    } catch (const CLI::ParseError& e) {
        // The command that the parser had reached: the last one named.
        const CLI::App* command = &app;
        std::string words;
        while (!command->get_subcommands().empty()) {
            command = command->get_subcommands().front();
            words += (words.empty() ? "" : " ") + command->get_name();
        }
        const int status = ReportFailure(err, FailInput(ParseFailureText(app, *command, words, e)));
        err << "Try 'pellam-cli help" << (words.empty() ? "" : " ") << words
            << "' for more information.\n";
        return status;
    }
}

// `pellam-cli help [COMMAND...]`: the help of the program, or of one command
// ("help make", "help settings get").
int ShowHelp(
    CLI::App& app, const std::vector<std::string>& command, std::ostream& out, std::ostream& err)
{
    // The formatter is asked directly: App::help() would show the help of
    // the command that was run, which is `help` itself.
    const CLI::App* shown = &app;
    std::string name = app.get_name();
    std::string asked;
    for (const std::string& word : command) {
        asked += (asked.empty() ? "" : " ") + word;
        const std::vector<const CLI::App*> subs = shown->get_subcommands({});
        const auto sub = std::find_if(subs.begin(), subs.end(),
            [&word](const CLI::App* candidate) { return candidate->get_name() == word; });
        if (sub == subs.end()) {
            const std::string prefix = asked.substr(0, asked.size() - word.size());
            const int status = ReportFailure(err,
                FailInput("help: there is no command " + Quote(asked)
                    + DidYouMean(word, CommandNames(*shown), prefix)));
            err << "Try 'pellam-cli help' for the list of commands.\n";
            return status;
        }
        shown = *sub;
        name += " " + word;
    }
    if (Result<void> written = WriteStandardOutput(
            out, shown->get_formatter()->make_help(shown, name, CLI::AppFormatMode::Normal));
        !written)
        return ReportFailure(err, written.failure());
    return kExitOk;
}

// The program's commands, each adding itself to the parser.
struct Commands {
    explicit Commands(CLI::App& app)
        : make(app)
        , check(app)
        , read(app)
        , settings(app)
        , issued(app)
        , verify(app)
        , renew(app)
    {
    }

    CMakeLicenseCommand make;
    CCheckCommand check;
    CReadCommand read;
    CSettingsCommand settings;
    CIssuedCommand issued;
    CVerifyCommand verify;
    CRenewCommand renew;
};

// Runs the command that the command line named.
int RunCommand(Commands& commands, std::istream& in, std::ostream& out, std::ostream& err,
    std::chrono::sys_days today, ITerminal* terminal, bool outputIsTerminal)
{
    LockOptions lock;
    lock.waiting = [&err] {
        err << "pellam-cli: waiting for another program to finish saving the settings\n";
        err.flush();
    };
    // Input larger than memory, or a licence text that outgrows it, ends the
    // run with a message; nothing has been written by then.
    try {
        if (commands.check.Parsed())
            return commands.check.Run(in, out, err, today);
        if (commands.read.Parsed())
            return commands.read.Run(in, out, err, today);
        if (commands.issued.Parsed())
            return commands.issued.Run(in, out, err, today);
        if (commands.verify.Parsed())
            return commands.verify.Run(in, out, err, today);
        CHiveRegistry registry(DefaultHivePath(), lock);
        if (commands.make.Parsed())
            return commands.make.Run(registry, today, in, out, err, terminal, outputIsTerminal);
        if (commands.settings.Parsed())
            return commands.settings.Run(registry, out, err);
        if (commands.renew.Parsed())
            return commands.renew.Run(registry, today, out, err, terminal, outputIsTerminal);
    } catch (const std::bad_alloc&) {
        return ReportFailure(err, Fail("out of memory; nothing was written"));
    } catch (const std::length_error&) {
        return ReportFailure(err, Fail("the input is too large; nothing was written"));
    }
    return kExitBadInput;
}

} // namespace

int ReportFailure(std::ostream& err, const Failure& failure, std::string_view place)
{
    // Every line starts with the failure's own place, or with `place`.
    const bool ownPlace = !failure.file.empty() || failure.line != 0;
    Failure line = failure;
    std::string text;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(failure.reason.find('\n', start), failure.reason.size());
        line.reason = failure.reason.substr(start, end - start);
        text += "pellam-cli: ";
        if (!ownPlace && !place.empty()) {
            text += place;
            text += ": ";
        }
        text += FailureText(line);
        text += '\n';
        if (end == failure.reason.size())
            break;
        start = end + 1;
    }
    // One write for the whole message, which may go to an unbuffered stream.
    err.write(text.data(), std::streamsize(text.size()));
    return ExitStatusOf(failure);
}

int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
    std::ostream& err, std::chrono::sys_days today, ITerminal* terminal, bool outputIsTerminal)
{
    CLI::App app(
        "pellam-cli: writes licence file entries (SERVER, DAEMON and FEATURE lines)", "pellam-cli");
    app.set_version_flag("--version", std::string("pellam-cli ") + PELLAM_VERSION);
    app.require_subcommand(1, 1);

    Commands commands(app);
    CLI::App* help = app.add_subcommand("help", "Show the help of pellam-cli or of one command");
    std::vector<std::string> helpCommand;
    help->add_option("COMMAND", helpCommand, "The command to explain, e.g. make or settings get");
    // Set after the commands are made, which would otherwise take these
    // examples of the program as their own.
    app.footer(kExamples);
    KeepArgumentsWhole(app);

    int status = 0;
    if (const std::optional<int> parsed = Parse(app, argc, argv, out, err))
        status = *parsed;
    else if (help->parsed())
        status = ShowHelp(app, helpCommand, out, err);
    else
        status = RunCommand(commands, in, out, err, today, terminal, outputIsTerminal);
    // What a command printed must have reached its reader: output that a
    // full device or a closed pipe lost makes a run that had succeeded fail.
    // A run that failed keeps its status (and may have said so already).
    if (Result<void> written = FlushStandardOutput(out); !written && status == kExitOk)
        status = ReportFailure(err, written.failure());
    return status;
}
