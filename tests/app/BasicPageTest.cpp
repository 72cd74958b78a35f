// The main window and its Basic page, driven through their widgets: opening,
// the enabling rules, "Make License", the date test, the drop-down lists,
// "Save", "Clear", "Quit" and closing, down to the bytes of the saved file.
#include "app/PellamWindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWhatsThis>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using Kind = CFakeDialogs::Kind;
using Shown = CFakeDialogs::Shown;

// The question asked before the window closes with unsaved text. The tests compare it as one whole
// string, so the two spaces after the first full stop are part of what is checked.
constexpr char kSaveQuestion[]
    = "The licenses window has not been saved.  Do you wish to save it now?";
// The filter the save dialog receives: description and pattern pairs joined by '|' and closed by
// "||". Each Save with an empty path field expects it, together with "DAT" as the default
// extension.
constexpr char kSaveFilter[]
    = "DAT File (*.dat)|*.dat|LIC File (*.lic)|*.lic|All Files (*.*)|*.*||";

// Builds the complaint shown when the expiration date cannot be read, quoting the date between
// double quotes. Callers pass the text already cut or escaped, because the recorded message must
// match character for character.
std::string DateMessage(const std::string& date)
{
    return "I can't understand this date: \"" + date
        + "\"\n\nPlease enter dates in the form:\n\n         dd-mmm-yy[yy]";
}

// Every test here starts with the main window already opened, so each body begins on the Basic tab
// with an empty form.
class BasicPageTest : public CPellamWindowTest {
protected:
    void SetUp() override
    {
        CPellamWindowTest::SetUp();
        Open();
    }
};

// Checks the state right after opening: the caption, the four tab names in order, a fixed-size
// frame without minimise or maximise, the centring, the empty fields and "Any" as the only item of
// both host ID lists.
TEST_F(BasicPageTest, OpensCentredOnTheBasicTabWithAnEmptyForm)
{
    EXPECT_EQ(m_sheet->windowTitle(), QStringLiteral("Evaluation License Generator"));
    auto* tabs = W<QTabBar>("tabBar");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Basic"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Advanced"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Optional"));
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Issued"));
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Fixed size, no minimise or maximise, in the middle of the screen.
    EXPECT_EQ(m_sheet->minimumSize(), m_sheet->maximumSize());
    const Qt::WindowFlags flags = m_sheet->windowFlags();
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The centres are compared by Manhattan distance with a 2-pixel allowance, so a size that
    // cannot be halved exactly still passes. For example, offsets of 1 and 1 sum to 2 and are
    // accepted.
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((m_sheet->frameGeometry().center() - middle).manhattanLength(), 2);

    // Both drop-down lists count as empty here, although each holds the item "Any", which is
    // checked below.
    for (const char* edit :
        { "featureNameEdit", "expirationDateEdit", "countEdit", "serverNameEdit",
            "serverHostIdCombo", "hostIdCombo", "licenseFileEdit", "licenseWindow" })
        EXPECT_EQ(Text(edit), "") << edit;
    EXPECT_FALSE(Checked("permanentCheck"));
    EXPECT_TRUE(Checked("demoRadio"));
    for (const char* combo : { "serverHostIdCombo", "hostIdCombo" }) {
        ASSERT_EQ(W<QComboBox>(combo)->count(), 1) << combo;
        EXPECT_EQ(W<QComboBox>(combo)->itemText(0), QStringLiteral("Any"));
    }
    // The feature name field, the first of the form, holds the focus on opening.
    EXPECT_EQ(QApplication::focusWidget(), W("featureNameEdit"));

    // No button row of a modal sheet, on any page.
    ClickTab(1);
    ClickTab(2);
    for (QPushButton* button : m_sheet->findChildren<QPushButton*>()) {
        for (const char* caption : { "OK", "Cancel", "Apply Now", "Apply", "Help" })
            EXPECT_NE(button->text(), QString::fromLatin1(caption));
    }
}

// One row of the enabling table. It names the type's radio button and whether a Floating entry is
// made first. It also says whether the count, the two server fields and the node-locked host ID,
// each with its caption, are expected to be enabled.
struct EnablingCase {
    const char* radio;
    bool serverLines; // a Floating entry was made first
    bool count;
    bool server;
    bool hostId;
};

class EnablingRuleTest : public BasicPageTest,
                         public ::testing::WithParamInterface<EnablingCase> { };

TEST_P(EnablingRuleTest, FieldsAndTheirCaptionsFollowTheTypeAndTheServerLines)
{
    const EnablingCase c = GetParam();
    // With server lines already in the window, the server fields stay off even for Floating,
    // because that entry fixed the server. Compare the two Floating rows of the table below.
    if (c.serverLines) {
        FillFloating();
        Click("makeLicenseButton");
        ASSERT_EQ(WindowText(), std::string(kFloatingServer) + kFloatingFeature);
        Click("demoRadio"); // away and back, so the handler of the type runs
    }
    Click(c.radio);
    EXPECT_TRUE(Checked(c.radio));
    const std::pair<const char*, bool> expected[] = {
        { "count", c.count },
        { "serverName", c.server },
        { "serverHostId", c.server },
        { "hostId", c.hostId },
    };
    for (const auto& [base, enabled] : expected) {
        // Derives the widget name from the base: a base ending in "Id" names a drop-down list. So
        // "hostId" gives "hostIdCombo" while "count" gives "countEdit"; the caption is always the
        // base plus "Label".
        const std::string field
            = std::string(base) + (QByteArray(base).endsWith("Id") ? "Combo" : "Edit");
        const std::string label = std::string(base) + "Label";
        EXPECT_EQ(Enabled(field.c_str()), enabled) << field;
        EXPECT_EQ(Enabled(label.c_str()), enabled) << label;
    }
    // The rule leaves every other control as it was.
    for (const char* other : { "featureNameEdit", "permanentCheck", "licenseFileEdit",
             "makeLicenseButton", "saveButton", "clearButton", "quitButton" })
        EXPECT_TRUE(Enabled(other)) << other;
    // Only the runs with server lines leave unsaved text. Answering No to the save question lets
    // the close go ahead without writing a file.
    if (c.serverLines) {
        m_dialogs.answers = { false };
        m_sheet->close();
    }
}

// Eight rows: each of the four types, first without and then with a Floating entry made
// beforehand. Between the halves only the Floating row changes: its server fields are on in the
// first half and off in the second.
INSTANTIATE_TEST_SUITE_P(Types, EnablingRuleTest,
    ::testing::Values(EnablingCase { "demoRadio", false, false, false, false },
        EnablingCase { "floatingRadio", false, true, true, false },
        EnablingCase { "nodeLockedRadio", false, false, false, true },
        EnablingCase { "runAnywhereRadio", false, false, false, false },
        EnablingCase { "demoRadio", true, false, false, false },
        EnablingCase { "floatingRadio", true, true, false, false },
        EnablingCase { "nodeLockedRadio", true, false, false, true },
        EnablingCase { "runAnywhereRadio", true, false, false, false }));

TEST_F(BasicPageTest, AFloatingEntryLocksItsServerUntilTheWindowIsCleared)
{
    FillFloating();
    Click("makeLicenseButton");
    // Typed into meanwhile, the locked fields come back to the window's server.
    Click("nodeLockedRadio");
    Click("floatingRadio");
    EXPECT_FALSE(Enabled("serverNameEdit"));
    EXPECT_FALSE(Enabled("serverHostIdCombo"));

    // A second Floating entry shares the first one's server lines.
    Type("featureNameEdit", "paint");
    Click("makeLicenseButton");
    // The second entry adds only its own FEATURE line, no new SERVER or DAEMON lines. The date and
    // the count "10" come from the values still in the form.
    EXPECT_EQ(WindowText(),
        std::string(kFloatingServer) + kFloatingFeature
            + "FEATURE paint acme 1.000 1-jan-0 10 0  \r\n");
    EXPECT_EQ(Text("serverNameEdit"), "lic1");
    EXPECT_EQ(Text("serverHostIdCombo"), "80a1b2c3");

    // Clearing unsaved text asks first; afterwards the fields are open again
    // and still show the last server.
    m_dialogs.answers = { true };
    Click("clearButton");
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kYesNo,
            "WARNING: The license window has not been saved!\n\nDo you "
            "really want to clear the window?",
            {} } }));
    EXPECT_EQ(WindowText(), "");
    EXPECT_TRUE(Enabled("serverNameEdit"));
    EXPECT_TRUE(Enabled("serverHostIdCombo"));
    EXPECT_EQ(Text("serverNameEdit"), "lic1");
    EXPECT_EQ(Text("serverHostIdCombo"), "80a1b2c3");

    // The next Floating entry starts its own server lines with the new server.
    Type("serverNameEdit", "lic2");
    Click("makeLicenseButton");
    EXPECT_EQ(WindowText(),
        "SERVER lic2 80a1b2c3 \r\nDAEMON acme \r\n"
        "FEATURE paint acme 1.000 1-jan-0 10 0  \r\n");
    // No to the save question quits without writing anything.
    m_dialogs.answers = { false };
    Click("quitButton");
}

// Refusing Clear changes neither the text nor the lock on the server fields, which stay disabled.
TEST_F(BasicPageTest, ClearAnsweredNoKeepsTheTextAndTheLockedServer)
{
    FillFloating();
    Click("makeLicenseButton");
    m_dialogs.answers = { false };
    Click("clearButton");
    EXPECT_EQ(WindowText(), std::string(kFloatingServer) + kFloatingFeature);
    EXPECT_FALSE(Enabled("serverNameEdit"));
    m_dialogs.answers = { false };
    Click("quitButton");
}

TEST_F(BasicPageTest, ARefusedEntryShowsTheMessageAndChangesNothing)
{
    Click("floatingRadio");
    Type("expirationDateEdit", "1-jan-99");
    Type("countEdit", "5");
    Click("makeLicenseButton");
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kOk, "Please fill in all the fields in the form.", {} } }));
    // The refused entry leaves every typed field as it was. The server fields stay open because no
    // server lines were written.
    EXPECT_EQ(Text("featureNameEdit"), "");
    EXPECT_EQ(Text("expirationDateEdit"), "1-jan-99");
    EXPECT_EQ(Text("countEdit"), "5");
    EXPECT_EQ(WindowText(), "");
    EXPECT_TRUE(Enabled("serverNameEdit"));
    Click("quitButton"); // nothing to save: no question
    EXPECT_FALSE(m_sheet->isVisible());
}

TEST_F(BasicPageTest, PermanentEmptiesTheDateAndTheEntryHasNoExpiration)
{
    Type("featureNameEdit", "draw");
    Type("expirationDateEdit", "1-jan-99");
    Click("permanentCheck");
    // Ticking Permanent empties the date field and disables it with its caption; the typed
    // "1-jan-99" is dropped, not kept aside.
    EXPECT_EQ(Text("expirationDateEdit"), "");
    EXPECT_FALSE(Enabled("expirationDateEdit"));
    EXPECT_FALSE(Enabled("expirationDateLabel"));

    Click("makeLicenseButton");
    EXPECT_EQ(WindowText(), kDemoFeature);

    // Unticked, the field opens again and stays empty, so an entry is refused.
    Click("permanentCheck");
    EXPECT_TRUE(Enabled("expirationDateEdit"));
    EXPECT_TRUE(Enabled("expirationDateLabel"));
    EXPECT_EQ(Text("expirationDateEdit"), "");
    Click("makeLicenseButton");
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kOk, "Please fill in all the fields in the form.", {} } }));

    // A four-digit year is accepted at entry and appears in the line exactly as typed.
    Type("expirationDateEdit", "31-dec-2030");
    Click("makeLicenseButton");
    EXPECT_EQ(WindowText(),
        std::string(kDemoFeature) + "FEATURE draw acme 1.000 31-dec-2030 0 0 HOSTID=DEMO \r\n");
    m_dialogs.answers = { false };
    Click("quitButton");
}

// One date case: the text typed, and whether leaving the field should raise the date complaint.
struct DateCase {
    const char* typed;
    bool complains;
};

class DateTestOnLeaving : public BasicPageTest, public ::testing::WithParamInterface<DateCase> { };

TEST_P(DateTestOnLeaving, ComplainsAboutAMalformedDateAndKeepsTheFocusThere)
{
    // Clicking first puts the focus in the date field, so the Tab press below makes it lose the
    // focus, which is when the date is tested.
    QTest::mouseClick(W("expirationDateEdit"), Qt::LeftButton);
    Type("expirationDateEdit", GetParam().typed);
    QTest::keyClick(W("expirationDateEdit"), Qt::Key_Tab);
    // Processes pending events, so whatever the focus change queued has run before the checks.
    QApplication::processEvents();

    if (GetParam().complains) {
        EXPECT_EQ(m_dialogs.TakeShown(),
            (std::vector<Shown> { { Kind::kOk, DateMessage(GetParam().typed), {} } }));
        EXPECT_EQ(QApplication::focusWidget(), W("expirationDateEdit"));
    } else {
        EXPECT_TRUE(m_dialogs.shown.empty());
        EXPECT_EQ(QApplication::focusWidget(), W("permanentCheck"));
    }
    // In either case the field keeps the typed text unchanged; a complaint only holds the focus
    // there.
    EXPECT_EQ(Text("expirationDateEdit"), GetParam().typed);
}

// Day 32 is refused. An empty field passes, as do two- and four-digit years and a capitalised
// month. A trailing space, slashes and markup are refused, and the markup must appear in the
// message as plain text.
INSTANTIATE_TEST_SUITE_P(Dates, DateTestOnLeaving,
    ::testing::Values(DateCase { "32-jan-98", true }, DateCase { "", false },
        DateCase { "1-jan-98", false }, DateCase { "01-Jan-1998", false },
        DateCase { "1-jan-98 ", true }, DateCase { "1/1/98", true },
        DateCase { "<b>1</b>", true }));

TEST_F(BasicPageTest, AVeryLongDateIsShownCut)
{
    // 1006 characters in all. The message quotes only the first 400 followed by "...", while the
    // field keeps all 1006.
    const std::string date = "1-jan-" + std::string(1000, '9');
    QTest::mouseClick(W("expirationDateEdit"), Qt::LeftButton);
    W<QLineEdit>("expirationDateEdit")->setText(QString::fromStdString(date));
    QTest::mouseClick(W("featureNameEdit"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].text, DateMessage(date.substr(0, 400) + "..."));
    EXPECT_EQ(Text("expirationDateEdit"), date);
}

TEST_F(BasicPageTest, ADateWithControlCharactersIsShownEscaped)
{
    // Pasted text may hold what a terminal or a screen reader would act on.
    const QString date = QStringLiteral("1-jan-\x1b]0;x\a\r98");
    QTest::mouseClick(W("expirationDateEdit"), Qt::LeftButton);
    W<QLineEdit>("expirationDateEdit")->setText(date);
    QTest::mouseClick(W("featureNameEdit"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    // Each control character is written as an escape: ESC becomes \x1b, BEL becomes \x07 and CR
    // becomes \r. Printable characters such as "]0;x" stay as they are.
    EXPECT_EQ(m_dialogs.shown[0].text, DateMessage("1-jan-\\x1b]0;x\\x07\\r98"));
}

TEST_F(BasicPageTest, AnEntryPassesTheDateUntestedAndFillsTheHostIdLists)
{
    // "Make License" does not test the date; only leaving the field does.
    FillEntry("nodeLockedRadio");
    Click("permanentCheck");
    W<QLineEdit>("expirationDateEdit")->setText(QStringLiteral("soon"));
    Type("hostIdCombo", "an");
    Click("makeLicenseButton");
    // The date "soon" reaches the line untested, and the host ID "an" follows "HOSTID=".
    EXPECT_EQ(WindowText(), "FEATURE draw acme 1.000 soon 0 0 HOSTID=an \r\n");

    // Shown as "Any" once the values are put back, so the next entry has it.
    EXPECT_EQ(Text("hostIdCombo"), "Any");
    Click("makeLicenseButton");
    EXPECT_EQ(WindowText(),
        "FEATURE draw acme 1.000 soon 0 0 HOSTID=an \r\n"
        "FEATURE draw acme 1.000 soon 0 0 HOSTID=Any \r\n");

    // After this entry the list reads "0x1234", "an", "Any". The newest value is at the top, and
    // "Any", used again by the second entry, is not added a second time.
    Type("hostIdCombo", "0x1234");
    Click("makeLicenseButton");
    auto* list = W<QComboBox>("hostIdCombo");
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    EXPECT_EQ(entries,
        (QStringList { QStringLiteral("0x1234"), QStringLiteral("an"), QStringLiteral("Any") }));
    // Discards whatever was recorded along the way, so the answer queued next is used by the quit
    // question.
    m_dialogs.TakeShown();
    m_dialogs.answers = { false };
    Click("quitButton");
}

TEST_F(BasicPageTest, SaveWithAnEmptyPathAsksForAFileAndShowsIt)
{
    FillFloating();
    Click("makeLicenseButton");
    FillEntry("demoRadio");
    Click("makeLicenseButton");

    const std::string path = m_dir / "acme.lic";
    m_dialogs.fileNames = { path };
    // With an empty path field, Save asks for a file name. The chosen path is written into the
    // field, and the file gets all three entries in window order.
    Click("saveButton");
    EXPECT_EQ(
        m_dialogs.TakeShown(), (std::vector<Shown> { { Kind::kSaveFile, kSaveFilter, "DAT" } }));
    EXPECT_EQ(Text("licenseFileEdit"), path);
    EXPECT_EQ(ReadBytes(path), std::string(kFloatingServer) + kFloatingFeature + kDemoFeature);

    // Saved: "Quit" closes without a question.
    Click("quitButton");
    EXPECT_FALSE(m_sheet->isVisible());
}

TEST_F(BasicPageTest, AnEntryAfterASaveStartsAFreshWindowAndSavingAgainReplacesTheFile)
{
    const std::string path = m_dir / "acme.lic";
    Type("licenseFileEdit", path.c_str());
    FillFloating();
    Click("makeLicenseButton");
    // Saving to the typed path writes the window's bytes as they stand, server lines first.
    Click("saveButton");
    EXPECT_EQ(ReadBytes(path), std::string(kFloatingServer) + kFloatingFeature);

    // The server fields open again with the fresh window's first entry.
    FillEntry("demoRadio", "paint");
    Click("makeLicenseButton");
    EXPECT_EQ(WindowText(), "FEATURE paint acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    Click("floatingRadio");
    EXPECT_TRUE(Enabled("serverNameEdit"));

    // Yes to overwriting. The file then holds only the fresh window's single line, and the earlier
    // lines are gone.
    m_dialogs.answers = { true };
    Click("saveButton");
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kYesNo,
            "The file \"" + path + "\" already exists.\n\nDo you wish to overwrite it?", {} } }));
    EXPECT_EQ(ReadBytes(path), "FEATURE paint acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    Click("quitButton");
}

TEST_F(BasicPageTest, QuitWithNothingUnsavedClosesWithoutAQuestion)
{
    Click("quitButton");
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_TRUE(m_dialogs.shown.empty());
}

TEST_F(BasicPageTest, QuitAnsweredNoClosesWithoutWriting)
{
    const std::string path = m_dir / "acme.lic";
    Type("licenseFileEdit", path.c_str());
    FillEntry("demoRadio");
    Click("makeLicenseButton");
    m_dialogs.answers = { false };
    // No to the save question closes the window, and no file appears, although a path was typed.
    Click("quitButton");
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kYesNoOrCancel, kSaveQuestion, {} } }));
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(BasicPageTest, EscapeAtTheQuitQuestionKeepsTheWindowAndItsText)
{
    FillEntry("demoRadio");
    Click("makeLicenseButton");

    // Escape (or the box's close button) after "Quit" and after the close box.
    m_dialogs.answers = { std::nullopt };
    Click("quitButton");
    EXPECT_TRUE(m_sheet->isVisible());
    m_dialogs.answers = { std::nullopt };
    m_sheet->close();
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(WindowText(), kDemoFeature);
    // Both closing attempts, by the Quit button and by the close box, record the same question.
    const Shown question { Kind::kYesNoOrCancel, kSaveQuestion, {} };
    EXPECT_EQ(m_dialogs.TakeShown(), (std::vector<Shown> { question, question }));

    // The text is still unsaved, so the next close asks again.
    m_dialogs.answers = { false };
    Click("quitButton");
    EXPECT_EQ(m_dialogs.TakeShown(), (std::vector<Shown> { question }));
    EXPECT_FALSE(m_sheet->isVisible());
}

TEST_F(BasicPageTest, ClosingSavesToThePathLastTakenOutOfTheField)
{
    const std::string taken = m_dir / "taken.lic";
    const std::string typedLater = m_dir / "typed-later.lic";
    Type("licenseFileEdit", taken.c_str());
    FillEntry("demoRadio");
    Click("makeLicenseButton");
    // Typed after the entry and never taken out by an action, this path is not the one the save on
    // quitting uses.
    Type("licenseFileEdit", typedLater.c_str());

    m_dialogs.answers = { true };
    Click("quitButton");
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kYesNoOrCancel, kSaveQuestion, {} } }));
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_EQ(ReadBytes(taken), kDemoFeature);
    EXPECT_FALSE(std::filesystem::exists(typedLater));
}

TEST_F(BasicPageTest, TheCloseBoxAsksOnAnyTabWithThePathTakenOutWhenTheTabChanged)
{
    const std::string path = m_dir / "at-tab-change.lic";
    FillEntry("demoRadio");
    Click("makeLicenseButton");
    Type("licenseFileEdit", path.c_str());
    // Changing the tab takes the typed path out of the field, so closing from the Advanced tab
    // saves there.
    ClickTab(1);
    m_dialogs.answers = { true };
    m_sheet->close();
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kYesNoOrCancel, kSaveQuestion, {} } }));
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_EQ(ReadBytes(path), kDemoFeature);
}

TEST_F(BasicPageTest, ClosingKeepsTheWindowOpenWhenTheAnsweredSaveWroteNothing)
{
    FillEntry("demoRadio");
    Click("makeLicenseButton");

    // Yes, then the file dialog cancelled: the text would be lost.
    m_dialogs.answers = { true };
    m_dialogs.fileNames = { std::nullopt };
    Click("quitButton");
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kYesNoOrCancel, kSaveQuestion, {} },
            { Kind::kSaveFile, kSaveFilter, "DAT" } }));
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(WindowText(), kDemoFeature);

    // Yes, then overwriting an existing file declined.
    const std::string existing = m_dir / "existing.lic";
    // A file that already exists with the content "keep", so the save below must ask before
    // overwriting it.
    std::ofstream(existing) << "keep";
    Type("licenseFileEdit", existing.c_str());
    m_dialogs.answers = { false };
    Click("clearButton"); // takes the path out; answered No, so nothing else changes
    m_dialogs.TakeShown();
    // The answers are used in order: Yes to saving, then No to overwriting the existing file.
    m_dialogs.answers = { true, false };
    m_sheet->close();
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kYesNoOrCancel, kSaveQuestion, {} },
            { Kind::kYesNo,
                "The file \"" + existing + "\" already exists.\n\nDo you wish to overwrite it?",
                {} } }));
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(ReadBytes(existing), "keep");
    EXPECT_EQ(WindowText(), kDemoFeature);

    // No closes, as it always does.
    m_dialogs.TakeShown();
    m_dialogs.answers = { false };
    Click("quitButton");
    EXPECT_FALSE(m_sheet->isVisible());
}

TEST_F(BasicPageTest, TheWindowGrowsByTheNewEntryAndShowsItsFirstLine)
{
    std::string expected;
    FillEntry("demoRadio");
    // Sixty identical entries give the vertical scroll bar a range above zero, so the scroll
    // position check means something.
    for (int i = 0; i < 60; ++i) {
        Click("makeLicenseButton");
        expected += kDemoFeature;
    }
    EXPECT_EQ(WindowText(), expected);
    auto* window = W<QPlainTextEdit>("licenseWindow");
    EXPECT_EQ(window->verticalScrollBar()->value(), 0);
    EXPECT_GT(window->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(window->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(window->isReadOnly());

    m_dialogs.answers = { true };
    // Yes clears the window; the form keeps its values, so Make License then adds the same entry
    // again.
    Click("clearButton");
    EXPECT_EQ(WindowText(), "");
    Click("makeLicenseButton");
    EXPECT_EQ(WindowText(), kDemoFeature);
    m_dialogs.answers = { false };
    Click("quitButton");
}

TEST_F(BasicPageTest, TextsReachTheFileAsUtf8)
{
    const std::string path = m_dir / "größe.lic";
    Type("licenseFileEdit", path.c_str());
    FillEntry("nodeLockedRadio", "größe");
    Type("hostIdCombo", "café");
    Click("makeLicenseButton");
    Click("saveButton");
    // In UTF-8, "ö" is C3 B6, "ß" is C3 9F and "é" is C3 A9. The literal is split after \x9F so
    // that the following "e" is not read as more hex digits.
    EXPECT_EQ(ReadBytes(path),
        "FEATURE gr\xC3\xB6\xC3\x9F"
        "e acme 1.000 1-jan-0 0 0 HOSTID=caf\xC3\xA9 \r\n");
    Click("quitButton");
}

TEST_F(BasicPageTest, TabMovesThroughTheFieldsInTheirOrderStoppingOnceAtTheTickedType)
{
    Click("floatingRadio");
    W("featureNameEdit")->setFocus();
    // Tab stops only at the ticked type button. The other three type buttons are skipped, as is
    // the host ID list, which is disabled under Floating.
    const char* order[] = { "expirationDateEdit", "permanentCheck", "floatingRadio", "countEdit",
        "serverNameEdit", "serverHostIdCombo", "licenseFileEdit", "makeLicenseButton", "saveButton",
        "clearButton", "quitButton", "licenseWindow" };
    for (const char* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), W(next)) << "expected " << next;
    }
    // With Node Locked the other drop-down list takes the server's place.
    Click("nodeLockedRadio");
    // Starting from Permanent, Tab reaches the ticked Node Locked button and then the host ID
    // list, since the server fields are disabled.
    W("permanentCheck")->setFocus();
    for (const char* next : { "nodeLockedRadio", "hostIdCombo" }) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), W(next)) << "expected " << next;
    }
    Click("quitButton");
}

TEST_F(BasicPageTest, ScreenReadersNameEveryControlByItsCaption)
{
    // The captions are compared exactly, including "FLoating" with its capital L.
    const std::pair<const char*, const char*> controls[] = {
        { "featureNameEdit", "Feature Name" },
        { "expirationDateEdit", "Expiration Date" },
        { "permanentCheck", "Permanent" },
        { "floatingRadio", "FLoating" },
        { "demoRadio", "Demo" },
        { "nodeLockedRadio", "Node Locked" },
        { "runAnywhereRadio", "Run Anywhere" },
        { "countEdit", "Number of Licenses" },
        { "serverNameEdit", "Server Name" },
        { "serverHostIdCombo", "Server Host ID" },
        { "hostIdCombo", "Node Locked Host ID" },
        { "licenseFileEdit", "License File" },
        { "makeLicenseButton", "Make License" },
        { "saveButton", "Save" },
        { "clearButton", "Clear" },
        { "quitButton", "Quit" },
        { "licenseWindow", "License window" },
        { "findingsLabel", "Findings" },
    };
    for (const auto& [name, caption] : controls) {
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(W(name));
        // ASSERT stops this test before a null interface would be used on the next line.
        ASSERT_NE(a11y, nullptr) << name;
        EXPECT_EQ(a11y->text(QAccessible::Name), QString::fromUtf8(caption)) << name;
    }
    // A caption is its field's buddy, so its relation points at the field.
    // The logo and the findings line are no captions.
    for (QLabel* label : W("basicPage")->findChildren<QLabel*>()) {
        if (label->objectName() != QStringLiteral("logoLabel")
            && label->objectName() != QStringLiteral("findingsLabel")) {
            EXPECT_NE(label->buddy(), nullptr) << label->objectName().toStdString();
        }
    }
    Click("quitButton");
}

TEST_F(BasicPageTest, HelpShowsTheVersionFromF1AndFromTheTitleBarsHelpButton)
{
    QTest::keyClick(W("featureNameEdit"), Qt::Key_F1);
    // The title bar's help button puts the application into What's This mode.
    QWhatsThis::enterWhatsThisMode();
    // Entering What's This mode records a second information box and leaves the mode at once, so
    // the application is not left waiting for a click.
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    ASSERT_EQ(m_dialogs.shown.size(), 2u);
    for (const Shown& help : m_dialogs.shown) {
        EXPECT_EQ(help.kind, Kind::kInformation);
        // PELLAM_VERSION is joined to the preceding literal by adjacent-literal concatenation, so
        // it must be a string literal for this to compile.
        EXPECT_NE(help.text.find("Evaluation License Generator, version " PELLAM_VERSION),
            std::string::npos);
    }
    Click("quitButton");
}

} // namespace
