// The application's start-up.
#include "app/PellamApp.h"

#include "app/TabSheet.h"
#include "form/StoredForm.h"
#include "ui/QtDialogs.h"

#include <QApplication>

#include <string>
#include <utility>

CPellamApp::CPellamApp(IRegistry& registry, std::string licenseFile)
    : m_registry(registry)
    , m_licenseFile(std::move(licenseFile))
{
}

bool CPellamApp::InitInstance()
{
    const std::string vendorName = LoadVendorName(m_registry);

    CQtDialogs dialogs;
    CTabSheet sheet(dialogs, m_registry, vendorName, m_licenseFile);
    dialogs.SetOwner(&sheet);
    if (!sheet.Create())
        return false;
    sheet.show();
    // Where no window manager hands out the focus, the window takes it itself.
    sheet.activateWindow();

    // Closing the window, the last one, ends the loop.
    QApplication::exec();
    return false;
}
