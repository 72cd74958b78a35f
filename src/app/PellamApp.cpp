// The application's start-up.
#include "app/PellamApp.h"

#include "app/TabSheet.h"
#include "form/StoredForm.h"
#include "ui/QtDialogs.h"

#include <QApplication>

#include <string>

CPellamApp::CPellamApp(IRegistry& registry)
    : m_registry(registry)
{
}

bool CPellamApp::InitInstance()
{
    const std::string vendorName = LoadVendorName(m_registry);

    CQtDialogs dialogs;
    CTabSheet sheet(dialogs, m_registry, vendorName);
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
