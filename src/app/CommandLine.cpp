// The command line of `pellam`.
#include "app/CommandLine.h"

#include "io/ExitStatus.h"
#include "text/Printable.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ends the process with `text` on standard error and the status of wrong
// usage. The text may quote the command line, so its control characters are
// shown as escapes.
[[noreturn]] void Refuse(const std::string& text)
{
    const std::string line = "pellam: " + Printable(text) + "\n";
    std::fputs(line.c_str(), stderr);
    std::exit(kExitBadInput);
}

// Parses the command line of `application`; a line it cannot follow ends the
// process. --help and --version are answered here.
void Parse(QCommandLineParser& parser, const QCoreApplication& application)
{
    if (!parser.parse(application.arguments())) {
        std::string error = parser.errorText().toStdString();
        if (!error.empty() && error.back() == '.')
            error.pop_back();
        Refuse(error + "; see \"pellam --help\"");
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(kExitOk);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
}

} // namespace

void DescribeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Evaluation License Generator: fill in the form, make license file entries and save "
        "them to a license file."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
        QStringLiteral("The license file to open: the window shows its entries, with its path "
                       "in \"License File\" for \"Save\". A file that does not exist yet starts "
                       "an empty window."),
        QStringLiteral("[file]"));
}

std::optional<int> AnswerHelpOrVersion(int& argc, char** argv)
{
    // Looked for before any Qt application exists: the window's needs a
    // display, and these answers must not.
    bool asked = false;
    for (int i = 1; i < argc && !asked; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break; // what follows is a file name
        for (const char* option : { "-h", "-?", "--help", "--help-all", "-v", "--version" })
            asked = asked || std::strcmp(argv[i], option) == 0;
    }
    if (!asked)
        return std::nullopt;

    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pellam"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELLAM_VERSION));
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    // Prints the answer, or the error of a command line it cannot follow, and
    // ends the process.
    Parse(parser, application);
    return 0;
}

std::string ReadLicenseFileArgument()
{
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    Parse(parser, *QCoreApplication::instance());
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        Refuse("one license file at most; see \"pellam --help\"");
    return files.isEmpty() ? std::string() : files.first().toStdString();
}
