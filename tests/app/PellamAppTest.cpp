// The application's start-up: the window it opens over the stored settings,
// and the end of the event loop once the window has closed.
#include "app/PellamApp.h"

#include "app/TabSheet.h"
#include "form/StoredForm.h"
#include "settings/HiveRegistry.h"
#include "support/TempDir.h"
#include "ui/WindowTest.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST_F(CWindowTest, StartUpShowsTheWindowWithTheStoredVendorAndEndsWhenItCloses)
{
    CTempDir dir;
    CHiveRegistry registry(dir / "system.reg");
    ASSERT_TRUE(SetStoredValues(registry, { { "Vendor Name", "acme" } }));

    QString title;
    QString vendor;
    int windows = 0;
    QTimer::singleShot(0, qApp, [&] {
        QWidgetList shown;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                shown << w;
        }
        windows = int(shown.size());
        auto* sheet = shown.isEmpty() ? nullptr : qobject_cast<CTabSheet*>(shown.first());
        ASSERT_NE(sheet, nullptr);
        title = sheet->windowTitle();
        auto* tabs = sheet->findChild<QTabBar*>(QStringLiteral("tabBar"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        vendor = sheet->findChild<QLineEdit*>(QStringLiteral("vendorNameEdit"))->text();
        sheet->close();
    });

    CPellamApp app(registry);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(title, QStringLiteral("Evaluation License Generator"));
    EXPECT_EQ(vendor, QStringLiteral("acme"));
}

TEST_F(CWindowTest, StartUpWithALicenseFileOpensWithItInTheField)
{
    CTempDir dir;
    CHiveRegistry registry(dir / "system.reg");
    const std::string path = dir / "named on the command line.lic";

    QString shown;
    QTimer::singleShot(0, qApp, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* sheet = qobject_cast<CTabSheet*>(w)) {
                shown = sheet->findChild<QLineEdit*>(QStringLiteral("licenseFileEdit"))->text();
                sheet->close();
            }
        }
    });

    CPellamApp app(registry, path);
    app.InitInstance();
    EXPECT_EQ(shown.toStdString(), path);
}

} // namespace
