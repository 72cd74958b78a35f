// The window program `pellam`: checks that there is a display, then runs the
// application over the settings hive in the user's configuration directory.
#include "app/PellamApp.h"
#include "settings/HiveRegistry.h"
#include "ui/Logo.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

bool HasEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display Qt would abort with a page of warnings; one line says
    // what to do instead. A platform chosen explicitly is left to Qt.
    if (!HasEnvironment("DISPLAY") && !HasEnvironment("WAYLAND_DISPLAY")
        && !HasEnvironment("QT_QPA_PLATFORM")) {
        std::fputs("pellam: no display to open the window on; run it under a desktop or "
                   "\"xvfb-run pellam\", or use \"pellam-cli\" for the command line\n",
            stderr);
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pellam"));
    QApplication::setApplicationVersion(QStringLiteral(PELLAM_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pellam.Pellam"));
    QApplication::setWindowIcon(LogoIcon());

    CHiveRegistry registry(DefaultHivePath());
    CPellamApp app(registry);
    app.InitInstance();
    return 0;
}
