// The window program `pellam`: answers --help and --version, checks that there
// is a display, then runs the application over the settings hive in the user's
// configuration directory, with the licence file named on the command line.
#include "app/CommandLine.h"
#include "app/PellamApp.h"
#include "io/ExitStatus.h"
#include "io/Limits.h"
#include "settings/HiveRegistry.h"
#include "ui/Logo.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool HasEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = AnswerHelpOrVersion(argc, argv))
        return *status;

    IgnoreFileSizeSignal();
    // Without a display Qt would abort with a page of warnings; one line says
    // what to do instead. A platform chosen explicitly is left to Qt.
    if (!HasEnvironment("DISPLAY") && !HasEnvironment("WAYLAND_DISPLAY")
        && !HasEnvironment("QT_QPA_PLATFORM")) {
        std::fputs("pellam: no display to open the window on; run it under a desktop or "
                   "\"xvfb-run pellam\", or use \"pellam-cli\" for the command line\n",
            stderr);
        // Not a fault of the command line: the program could not do its work.
        return kExitFailed;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pellam"));
    QApplication::setApplicationVersion(QStringLiteral(PELLAM_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pellam.pellam"));
    QApplication::setWindowIcon(LogoIcon());
    const std::string licenseFile = ReadLicenseFileArgument();

    LockOptions lock;
    lock.waiting = [] {
        std::fputs("pellam: waiting for another program to finish saving the settings\n", stderr);
    };
    CHiveRegistry registry(DefaultHivePath(), lock);
    CPellamApp app(registry, licenseFile);
    app.InitInstance();
    return kExitOk;
}
