// The window from the keyboard alone: each group of radio buttons is one Tab
// stop with the arrow keys inside it, and every caption and button has a
// shortcut letter (Alt+letter) of its own on its page, while screen readers
// still read the captions as they are.
#include "app/PellamWindowFixture.h"
#include "ui/FormLayout.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class KeyboardTest : public CPellamWindowTest {
protected:
    void SetUp() override
    {
        CPellamWindowTest::SetUp();
        Open();
    }

    static QWidget* Focus() { return QApplication::focusWidget(); }

    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Focus(), Qt::Key(key), modifiers);
    }

    // Alt+letter; a button's shortcut presses it after a short delay, so this
    // waits until nothing is pressed any more.
    void Alt(char letter)
    {
        QTest::keyClick(Focus(), Qt::Key(Qt::Key_A + (letter - 'a')), Qt::AltModifier);
        const QList<QAbstractButton*> buttons = m_sheet->findChildren<QAbstractButton*>();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return std::none_of(
                buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isDown(); });
        }));
        QApplication::processEvents();
    }

    void TypeKeys(const char* text) { QTest::keyClicks(Focus(), QString::fromLatin1(text)); }
};

TEST_F(KeyboardTest, ArrowKeysMoveTheTickWithinTheTypesAndTabLeavesTheGroup)
{
    W("featureNameEdit")->setFocus();
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Tab);
    ASSERT_EQ(Focus(), W("demoRadio"));

    // Left of "Demo" is "FLoating": ticked, and the form follows.
    Key(Qt::Key_Left);
    EXPECT_EQ(Focus(), W("floatingRadio"));
    EXPECT_TRUE(Checked("floatingRadio"));
    EXPECT_TRUE(Enabled("countEdit"));
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(Focus(), W("nodeLockedRadio"));
    EXPECT_TRUE(Checked("nodeLockedRadio"));
    EXPECT_FALSE(Enabled("countEdit"));
    EXPECT_TRUE(Enabled("hostIdCombo"));

    // One stop for the group: Tab goes on past the other types, and back.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), W("hostIdCombo"));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), W("nodeLockedRadio"));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), W("permanentCheck"));
    Click("quitButton");
}

TEST_F(KeyboardTest, TheTabStopFollowsATickMadeWithoutTheKeyboard)
{
    // Focused and ticked by the keyboard first, then ticked by code.
    W("permanentCheck")->setFocus();
    Key(Qt::Key_Tab);
    Key(Qt::Key_Left);
    ASSERT_TRUE(Checked("floatingRadio"));
    W<QRadioButton>("runAnywhereRadio")->setChecked(true);

    W("permanentCheck")->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), W("runAnywhereRadio"));

    // The same on the Advanced page's sharing rules.
    ClickTab(1);
    W<QRadioButton>("sharingSiteRadio")->setChecked(true);
    W("startDateEdit")->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), W("sharingSiteRadio"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), W("vendorInfoEdit"));
    m_sheet->close();
}

// A caption or button, the control its shortcut leads to, and the caption as
// a screen reader must read it.
struct Shortcut {
    const char* control; // object name of the label, button or group box
    const char* caption;
};

struct PageShortcuts {
    int tab;
    const char* page;
    std::vector<Shortcut> shortcuts;
};

const PageShortcuts kPages[] = {
    { 0, "basicPage",
        { { "featureNameLabel", "Feature Name" }, { "expirationDateLabel", "Expiration Date" },
            { "permanentCheck", "Permanent" }, { "licenseTypeGroup", "License Type" },
            { "floatingRadio", "FLoating" }, { "demoRadio", "Demo" },
            { "nodeLockedRadio", "Node Locked" }, { "runAnywhereRadio", "Run Anywhere" },
            { "countLabel", "Number of Licenses" }, { "serverNameLabel", "Server Name" },
            { "serverHostIdLabel", "Server Host ID" }, { "hostIdLabel", "Node Locked Host ID" },
            { "licenseFileLabel", "License File" }, { "makeLicenseButton", "Make License" },
            { "saveButton", "Save" }, { "clearButton", "Clear" }, { "quitButton", "Quit" } } },
    { 1, "advancedPage",
        { { "versionLabel", "Version" }, { "startDateLabel", "Start Date" },
            { "sharingLabel", "License Sharing" }, { "sharingNoneRadio", "None" },
            { "sharingUserRadio", "User" }, { "sharingHostRadio", "Host" },
            { "sharingUserAndHostRadio", "User and Host" }, { "sharingSiteRadio", "Site" },
            { "vendorInfoLabel", "Vendor Info (optional)" }, { "advancedSaveButton", "Save" } } },
    { 2, "optionalPage",
        { { "portLabel", "TCP Port" }, { "spxAddressLabel", "SPX Address" },
            { "vendorNameLabel", "Vendor Name" }, { "daemonPathLabel", "Vendor Daemon Path" },
            { "browseButton", "Browse..." }, { "optionalSaveButton", "Save" } } },
    { 3, "issuedPage",
        { { "registerLabel", "Register" }, { "registerUseButton", "Use" },
            { "filterLabel", "Filter" }, { "showLabel", "Show" }, { "renewButton", "Renew..." },
            { "verifyButton", "Verify a File..." }, { "refreshButton", "Refresh" } } },
};

QString ShownText(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title();
    return {};
}

TEST_F(KeyboardTest, EveryCaptionAndButtonHasAShortcutOfItsOwnAndReadsAsItsCaption)
{
    for (const PageShortcuts& page : kPages) {
        ClickTab(page.tab);
        std::map<QString, std::string> letters;
        for (const Shortcut& s : page.shortcuts) {
            QWidget* w = W(s.control);
            const QString text = ShownText(w);
            const QString caption = QString::fromUtf8(s.caption);
            EXPECT_EQ(StripMnemonic(text), caption) << s.control;
            const QString key = QKeySequence::mnemonic(text).toString();
            EXPECT_FALSE(key.isEmpty()) << s.control << " has no shortcut letter";
            const auto [it, added] = letters.emplace(key, s.control);
            EXPECT_TRUE(added) << s.control << " has " << key.toStdString() << " like "
                               << it->second;
            EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), caption)
                << s.control;
        }
        // No control of the page reads a shortcut marker to a screen reader:
        // fields take their names from their captions.
        for (QWidget* w : W(page.page)->findChildren<QWidget*>()) {
            QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(w);
            if (a11y) {
                EXPECT_FALSE(a11y->text(QAccessible::Name).contains(QLatin1Char('&')))
                    << w->objectName().toStdString();
            }
        }
    }
    m_sheet->close();
}

TEST_F(KeyboardTest, AFloatingEntryMadeWithShortcutsAlone)
{
    Alt('f');
    EXPECT_EQ(Focus(), W("featureNameEdit"));
    TypeKeys("draw");
    Alt('p');
    EXPECT_TRUE(Checked("permanentCheck"));
    EXPECT_FALSE(Enabled("expirationDateEdit"));
    Alt('l');
    EXPECT_TRUE(Checked("floatingRadio"));
    Alt('u');
    EXPECT_EQ(Focus(), W("countEdit"));
    TypeKeys("10");
    Alt('a');
    TypeKeys("lic1");
    Alt('h');
    EXPECT_EQ(Focus(), W("serverHostIdCombo"));
    TypeKeys("80a1b2c3");
    Alt('m');
    EXPECT_EQ(WindowText(), std::string(kFloatingServer) + kFloatingFeature);

    // The group's shortcut leads to the ticked type; a type's own ticks it.
    Alt('c');
    EXPECT_EQ(Focus(), W("licenseFileEdit"));
    Alt('t');
    EXPECT_EQ(Focus(), W("floatingRadio"));
    Alt('n');
    EXPECT_TRUE(Checked("nodeLockedRadio"));
    EXPECT_TRUE(Enabled("hostIdCombo"));
    Alt('i');
    EXPECT_EQ(Focus(), W("hostIdCombo"));

    m_dialogs.answers = { false };
    Alt('q');
    EXPECT_FALSE(m_sheet->isVisible());
}

TEST_F(KeyboardTest, TheSharingCaptionsShortcutLeadsToTheTickedRuleWithoutChangingIt)
{
    ClickTab(1);
    Alt('a');
    EXPECT_TRUE(Checked("sharingUserAndHostRadio"));
    Alt('e');
    EXPECT_EQ(Focus(), W("versionEdit"));
    Alt('l');
    EXPECT_EQ(Focus(), W("sharingUserAndHostRadio"));
    EXPECT_TRUE(Checked("sharingUserAndHostRadio"));
    Alt('s');
    EXPECT_EQ(W<QLabel>("advancedStatusLabel")->text(),
        QStringLiteral("Your settings have been saved to the registry."));
    m_sheet->close();
}

} // namespace
