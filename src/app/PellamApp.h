// The application: builds the main window, runs the event loop until the
// window is gone, then lets the process end.
#pragma once

#include <string>

class IRegistry;

class CPellamApp {
public:
    // `registry` holds the stored form values and the vendor name; the window
    // opens with `licenseFile` in "License File".
    explicit CPellamApp(IRegistry& registry, std::string licenseFile = {});

    // Runs the program from beginning to end; a QApplication must exist.
    // Returns false, as there is nothing left to run afterwards.
    bool InitInstance();

private:
    IRegistry& m_registry;
    std::string m_licenseFile;
};
