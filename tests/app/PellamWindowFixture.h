// The main window on a settings hive in a temporary directory, answered by a
// scripted user, with helpers that drive its widgets by object name.
#pragma once

#include "app/TabSheet.h"
#include "settings/HiveRegistry.h"
#include "support/FakeDialogs.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "ui/WindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

class CPellamWindowTest : public CWindowTest {
protected:
    void SetUp() override
    {
        m_registry = std::make_unique<CHiveRegistry>(m_dir / "system.reg");
        // Each test records into a register of its own.
        ::setenv("PELLAM_REGISTER", RegisterPath().c_str(), 1);
    }

    void TearDown() override
    {
        m_sheet.reset();
        ::unsetenv("PELLAM_REGISTER");
        EXPECT_TRUE(m_dialogs.answers.empty()) << "an expected question was never asked";
        EXPECT_TRUE(m_dialogs.fileNames.empty()) << "an expected file dialog never opened";
        CWindowTest::TearDown();
    }

    // Opens the main window as the program does, active and with focus, on
    // `licenseFile` when one is given.
    void Open(const std::string& vendorName = "acme", const std::string& licenseFile = {})
    {
        m_sheet
            = std::make_unique<CTabSheet>(m_dialogs, *m_registry, vendorName, licenseFile, m_today);
        ASSERT_TRUE(m_sheet->Create());
        m_sheet->show();
        m_sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_sheet.get()));
    }

    std::string RegisterPath() const { return m_dir / "register.db"; }

    template <typename T = QWidget> T* W(const char* name) const
    {
        return Find<T>(m_sheet.get(), name);
    }

    // Replaces the text of an edit or an editable drop-down list as typed.
    void Type(const char* name, const QString& text)
    {
        QWidget* widget = W(name);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            widget = combo->lineEdit();
        auto* edit = qobject_cast<QLineEdit*>(widget);
        ASSERT_NE(edit, nullptr) << name << " is no edit";
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, char(c.unicode()));
            } else {
                // Beyond ASCII there is no key to press: the event carries the text.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
                QApplication::sendEvent(edit, &release);
            }
        }
    }
    void Type(const char* name, const char* text) { Type(name, QString::fromUtf8(text)); }

    void Click(const char* name) { QTest::mouseClick(W(name), Qt::LeftButton); }

    void ClickTab(int index)
    {
        auto* tabs = W<QTabBar>("tabBar");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }

    std::string Text(const char* name) const
    {
        QWidget* widget = W(name);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            return combo->currentText().toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            return edit->text().toStdString();
        if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            return text->toPlainText().toStdString();
        ADD_FAILURE() << name << " has no text";
        return {};
    }

    bool Enabled(const char* name) const { return W(name)->isEnabled(); }
    bool Checked(const char* name) const { return W<QAbstractButton>(name)->isChecked(); }

    // The licence window as the builder holds it: lines end in CR LF.
    std::string WindowText() const
    {
        std::string shown = Text("licenseWindow");
        std::string text;
        for (char c : shown) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
        return text;
    }

    // Fills the Basic page for an entry of the given type, permanent.
    void FillEntry(const char* typeRadio, const char* feature = "draw")
    {
        Type("featureNameEdit", feature);
        if (!Checked("permanentCheck"))
            Click("permanentCheck");
        Click(typeRadio);
    }
    void FillFloating(const char* feature = "draw")
    {
        FillEntry("floatingRadio", feature);
        Type("countEdit", "10");
        if (Enabled("serverNameEdit")) {
            Type("serverNameEdit", "lic1");
            Type("serverHostIdCombo", "80a1b2c3");
        }
    }

    CTempDir m_dir;
    // The day the Issued page judges expirations on; the local day when empty.
    TodayFunction m_today;
    std::unique_ptr<CHiveRegistry> m_registry;
    CFakeDialogs m_dialogs;
    std::unique_ptr<CTabSheet> m_sheet;
};

// Entries of the tests' usual fields: feature draw, vendor acme, version 1.000,
// permanent, server lic1 80a1b2c3 with 10 licences.
inline constexpr char kFloatingServer[] = "SERVER lic1 80a1b2c3 \r\nDAEMON acme \r\n";
inline constexpr char kFloatingFeature[] = "FEATURE draw acme 1.000 1-jan-0 10 0  \r\n";
inline constexpr char kDemoFeature[] = "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
