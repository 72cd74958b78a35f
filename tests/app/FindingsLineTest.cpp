// The findings line of the Basic page: what the checker says of the entry
// just made, shown without stopping the user, on the entry's own lines, and
// announced to a screen reader; the entry itself is appended as composed.
#include "app/PellamWindowFixture.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class FindingsLineTest : public CPellamWindowTest {
protected:
    void SetUp() override
    {
        CPellamWindowTest::SetUp();
        Open();
    }

    std::string Findings() const { return W<QLabel>("findingsLabel")->text().toStdString(); }

    // Alt+letter into the focused control; a button's shortcut presses it
    // after a short delay, which this waits for.
    void Alt(char letter)
    {
        QTest::keyClick(
            QApplication::focusWidget(), Qt::Key(Qt::Key_A + (letter - 'a')), Qt::AltModifier);
        const QList<QAbstractButton*> buttons = m_sheet->findChildren<QAbstractButton*>();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return std::none_of(
                buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isDown(); });
        }));
        QApplication::processEvents();
    }
};

TEST_F(FindingsLineTest, MakeLicenseByItsShortcutFromTheDateFieldAppendsTheEntryAndNamesTheDate)
{
    Type("featureNameEdit", "draw");
    W("expirationDateEdit")->setFocus();
    Type("expirationDateEdit", "2028-12-31");
    Alt('m');

    // The focus never left the field, so its own test asked nothing; the
    // entry is composed with the date as typed.
    EXPECT_EQ(QApplication::focusWidget(), W("expirationDateEdit"));
    EXPECT_TRUE(m_dialogs.TakeShown().empty());
    EXPECT_EQ(WindowText(), "FEATURE draw acme 1.000 2028-12-31 0 0 HOSTID=DEMO \r\n");
    EXPECT_EQ(Findings(),
        "line 1: error: the expiration date \"2028-12-31\" is not a date of the form "
        "dd-mmm-yyyy, such as 31-dec-2027");
}

TEST_F(FindingsLineTest, ABlankInTheFeatureNameIsNamedAndTheNextEntryReplacesTheFinding)
{
    FillEntry("demoRadio", "two words");
    Click("makeLicenseButton");
    EXPECT_EQ(WindowText(), "FEATURE two words acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_EQ(Findings(),
        "line 1: error: the feature name \"two words\" holds a blank; a licence server would "
        "read \"words\" as the vendor name");

    // A clean entry empties the line.
    FillEntry("demoRadio", "draw");
    Click("makeLicenseButton");
    EXPECT_EQ(Findings(), "");
    EXPECT_TRUE(m_dialogs.TakeShown().empty());
}

TEST_F(FindingsLineTest, FindingsOfTheServerFieldsStandOnTheServerLines)
{
    FillEntry("demoRadio");
    Click("makeLicenseButton");
    ClickTab(2);
    Type("portEdit", "notaport");
    ClickTab(0);
    FillFloating("paint");
    Click("makeLicenseButton");

    // Line 1 is the Demo entry; the floating one brings SERVER (2), DAEMON (3)
    // and FEATURE (4), and its port stands as typed.
    EXPECT_EQ(WindowText(),
        std::string(kDemoFeature)
            + "SERVER lic1 80a1b2c3 notaport\r\nDAEMON acme \r\n"
              "FEATURE paint acme 1.000 1-jan-0 10 0  \r\n");
    EXPECT_EQ(Findings(),
        "line 2: error: the port \"notaport\" is not a number from 1 to 65535\n"
        "line 3: warning: the daemon path is empty");
}

TEST_F(FindingsLineTest, ClearEmptiesTheLineOnlyWithTheWindow)
{
    FillEntry("demoRadio", "two words");
    Click("makeLicenseButton");
    ASSERT_NE(Findings(), "");

    m_dialogs.answers = { false };
    Click("clearButton");
    EXPECT_NE(Findings(), "") << "the entry is still there";

    m_dialogs.answers = { true };
    Click("clearButton");
    EXPECT_EQ(WindowText(), "");
    EXPECT_EQ(Findings(), "");
}

TEST_F(FindingsLineTest, AScreenReaderReadsTheFindingsAsTheLinesDescription)
{
    QLabel* line = W<QLabel>("findingsLabel");
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(a11y, nullptr);
    FillEntry("demoRadio", "two words");
    Click("makeLicenseButton");
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Findings"));
    EXPECT_EQ(a11y->text(QAccessible::Description), line->text());
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("line 1: error: ")));

    m_dialogs.answers = { true };
    Click("clearButton");
    EXPECT_EQ(a11y->text(QAccessible::Description), QString());
}

} // namespace
