// The Qt dialogs: file filters in Qt's form, message boxes as every message of
// the program looks, and file dialogs that leave the overwrite question to
// the caller and add the default extension.
#include "support/TempDir.h"
#include "ui/ModalHelper.h"
#include "ui/QtDialogs.h"
#include "ui/WindowTest.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

struct FilterCase {
    const char* filter;
    QStringList expected;
};

class NameFilterTest : public ::testing::TestWithParam<FilterCase> { };

// Each "description|patterns" pair becomes one entry of the list. A "*.*" pattern becomes Qt's
// "*", and any text after the last complete pair is dropped.
TEST_P(NameFilterTest, ConvertsEachPairIntoOneQtFilter)
{
    EXPECT_EQ(ToQtNameFilters(GetParam().filter), GetParam().expected);
}

// Traced from the third case: "Text|*.txt;*.log||" has no patterns in its description, so they are
// appended and the ';' becomes a blank, giving "Text (*.txt *.log)". The last case shows that an
// empty filter yields an empty list.
INSTANTIATE_TEST_SUITE_P(Filters, NameFilterTest,
    ::testing::Values(
        FilterCase { "DAT File (*.dat)|*.dat|LIC File (*.lic)|*.lic|All Files (*.*)|*.*||",
            { QStringLiteral("DAT File (*.dat)"), QStringLiteral("LIC File (*.lic)"),
                QStringLiteral("All Files (*)") } },
        FilterCase { "License files (*.dat)|*.dat|License files (*.lic)|*.lic|All files "
                     "(*.*)|*.*||",
            { QStringLiteral("License files (*.dat)"), QStringLiteral("License files (*.lic)"),
                QStringLiteral("All files (*)") } },
        // A description without its patterns gets them; several patterns are
        // separated by blanks in Qt's form.
        FilterCase { "Text|*.txt;*.log||", { QStringLiteral("Text (*.txt *.log)") } },
        FilterCase { "Logs (*.txt;*.log)|*.txt;*.log||", { QStringLiteral("Logs (*.txt *.log)") } },
        // Without the closing "||", and with a description left without patterns.
        FilterCase { "A (*.a)|*.a|B", { QStringLiteral("A (*.a)") } }, FilterCase { "", {} }));

class QtDialogsTest : public CWindowTest {
protected:
    // The owner is shown before each test so that every dialog opened on it has a visible parent
    // window.
    void SetUp() override { m_owner->show(); }
    void TearDown() override
    {
        // The owner widget is destroyed before the base fixture's own teardown runs.
        m_owner.reset();
        CWindowTest::TearDown();
    }

    // Types the name into the dialog's file name field, as a user would.
    static void TypeFileName(QFileDialog* dialog, const QString& name)
    {
        // The field is looked up by its object name. This finds it only when the dialog is built
        // from Qt's own widgets. A failed ASSERT here returns only from this helper, not from the
        // test.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
    }

    std::unique_ptr<QWidget> m_owner = std::make_unique<QWidget>();
};

// Selects which CQtDialogs method a case calls.
enum class Box { kYesNo, kYesNoOrCancel, kTell, kInform };

// How the user leaves the box: a button, the Escape key or the close button.
enum class Leave { kButton, kEscape, kClose };

struct BoxCase {
    Box box;
    Leave leave;
    QMessageBox::StandardButton press; // for kButton
    // The text that the switch below produces from the method's return value.
    const char* expected; // "yes", "no", "cancel", or "" for a box without a question
};

// Lets gtest name each parameter in its output. Both arrays are indexed by the enum's value, so
// their order must follow the enums'.
std::ostream& operator<<(std::ostream& out, const BoxCase& c)
{
    static const char* const boxes[] = { "YesNo", "YesNoOrCancel", "Tell", "Inform" };
    static const char* const leaves[] = { "button", "Escape", "close button" };
    return out << boxes[int(c.box)] << " left by " << leaves[int(c.leave)];
}

class MessageBoxTest : public QtDialogsTest, public ::testing::WithParamInterface<BoxCase> { };

TEST_P(MessageBoxTest, IsAModalBoxTitledWithTheProgramNameAnsweredAsItsKindSays)
{
    const BoxCase c = GetParam();
    // Markup in a message is shown as it stands, never interpreted.
    const std::string text = "Sorry, the file \"<b>a&b</b>\" is not a writable file.";
    QList<QAbstractButton*> visibleButtons;
    QMessageBox::StandardButtons buttons;
    QString title;
    QString shownText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    bool modal = false;
    QWidget* parent = nullptr;
    // The callback receives the modal box, records what is to be checked, and then leaves the box
    // as the case says. The values above keep their defaults if it never runs.
    CModalAnswer answer([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            // Only visible buttons are collected, so the set compared at the end is exactly what
            // the user can click.
            if (button->isVisible())
                buttons |= box->standardButton(button);
        }
        title = box->windowTitle();
        shownText = box->text();
        icon = box->icon();
        format = box->textFormat();
        modal = box->isModal();
        parent = box->parentWidget();
        if (c.leave == Leave::kEscape)
            QTest::keyClick(box, Qt::Key_Escape);
        else if (c.leave == Leave::kClose)
            box->close();
        else
            box->button(c.press)->click();
    });

    CQtDialogs dialogs(m_owner.get());
    std::string result;
    // Tell and Inform return nothing, so `result` stays empty, matching the "" expected for them.
    switch (c.box) {
    case Box::kYesNo:
        result = dialogs.AskYesNo(text) ? "yes" : "no";
        break;
    case Box::kYesNoOrCancel: {
        const IDialogs::Answer a = dialogs.AskYesNoOrCancel(text);
        result = a == IDialogs::Answer::kYes ? "yes" : a == IDialogs::Answer::kNo ? "no" : "cancel";
        break;
    }
    case Box::kTell:
        dialogs.Tell(text);
        break;
    case Box::kInform:
        dialogs.Inform(text);
        break;
    }

    // Stops here if the box never appeared, instead of comparing the default values recorded
    // above.
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(title, QStringLiteral("Evaluation License Generator"));
    EXPECT_EQ(shownText, QString::fromStdString(text));
    // Plain text format is what makes the "<b>" and "&" of the message appear literally.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, c.box == Box::kInform ? QMessageBox::Information : QMessageBox::Warning);
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, m_owner.get());
    const bool question = c.box == Box::kYesNo || c.box == Box::kYesNoOrCancel;
    // Even the three-way question shows only Yes and No. Cancel is reached only through Escape or
    // the close button, as the cases below expect.
    EXPECT_EQ(buttons,
        question ? QMessageBox::Yes | QMessageBox::No
                 : QMessageBox::StandardButtons(QMessageBox::Ok));
}

// For YesNo, Escape and the close button give "no"; for YesNoOrCancel, the same gestures give
// "cancel".
INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxTest,
    ::testing::Values(BoxCase { Box::kYesNo, Leave::kButton, QMessageBox::Yes, "yes" },
        BoxCase { Box::kYesNo, Leave::kButton, QMessageBox::No, "no" },
        // Elsewhere No is the safe answer, and Escape gives it.
        BoxCase { Box::kYesNo, Leave::kEscape, QMessageBox::NoButton, "no" },
        BoxCase { Box::kYesNo, Leave::kClose, QMessageBox::NoButton, "no" },
        BoxCase { Box::kYesNoOrCancel, Leave::kButton, QMessageBox::Yes, "yes" },
        BoxCase { Box::kYesNoOrCancel, Leave::kButton, QMessageBox::No, "no" },
        BoxCase { Box::kYesNoOrCancel, Leave::kEscape, QMessageBox::NoButton, "cancel" },
        BoxCase { Box::kYesNoOrCancel, Leave::kClose, QMessageBox::NoButton, "cancel" },
        BoxCase { Box::kTell, Leave::kButton, QMessageBox::Ok, "" },
        BoxCase { Box::kTell, Leave::kEscape, QMessageBox::NoButton, "" },
        BoxCase { Box::kInform, Leave::kButton, QMessageBox::Ok, "" }));

// The box that offers to go on with what the user may not want (saving a
// file without recording it): only its own button goes on; Enter, Escape
// and the close button cancel.
TEST_F(QtDialogsTest, ProceedOrCancelGoesOnOnlyByItsOwnButton)
{
    enum class How { kProceed, kCancel, kEnter, kEscape, kClose };
    for (How how : { How::kProceed, How::kCancel, How::kEnter, How::kEscape, How::kClose }) {
        QStringList captions;
        QString shownText;
        Qt::TextFormat format = Qt::AutoText;
        CModalAnswer answer([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons())
                captions << button->text();
            shownText = box->text();
            format = box->textFormat();
            // Each way of leaving is tried on a fresh box in its own loop pass.
            switch (how) {
            case How::kProceed:
                // The proceed button is found by its caption, since it is not one of the standard
                // buttons.
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == QStringLiteral("Save without recording"))
                        button->click();
                }
                break;
            case How::kCancel:
                box->button(QMessageBox::Cancel)->click();
                break;
            // Return presses the default button, and the check below requires that this is not the
            // proceed button.
            case How::kEnter:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case How::kEscape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case How::kClose:
                box->close();
                break;
            }
        });
        CQtDialogs dialogs(m_owner.get());
        const bool proceed
            = dialogs.AskProceedOrCancel("<b>a</b> cannot", "Save without recording");
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(proceed, how == How::kProceed) << int(how);
        // Exactly two buttons: the caller's proceed caption and Cancel.
        EXPECT_EQ(captions.size(), 2) << int(how);
        EXPECT_TRUE(captions.contains(QStringLiteral("Save without recording")));
        EXPECT_EQ(shownText, QStringLiteral("<b>a</b> cannot"));
        EXPECT_EQ(format, Qt::PlainText);
    }
}

TEST_F(QtDialogsTest, AskTextGivesTheTypedTextOrNothingWhenCancelled)
{
    for (bool accept : { true, false }) {
        CModalAnswer answer([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            // The second argument of AskText is the text the field starts with.
            EXPECT_EQ(edit->text(), QStringLiteral("30"));
            edit->setText(QStringLiteral("31-dec-2027"));
            if (accept)
                dialog->accept();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        CQtDialogs dialogs(m_owner.get());
        const std::optional<std::string> text = dialogs.AskText("New expiration", "30");
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(text, accept ? std::optional<std::string>("31-dec-2027") : std::nullopt);
    }
}

TEST_F(QtDialogsTest, SaveDialogAddsTheDefaultExtensionAndAsksNothingAboutExistingFiles)
{
    CTempDir dir;
    // An existing file, for the second call to show that no overwrite question comes from the
    // dialog.
    std::ofstream(dir / "old.lic") << "old";
    CQtDialogs dialogs(m_owner.get());
    const char* filter = "DAT File (*.dat)|*.dat|LIC File (*.lic)|*.lic|All Files (*.*)|*.*||";

    QStringList filters;
    QString selectedFilter;
    // Starts true and `mode` starts as AcceptOpen, so the checks below fail if the callback never
    // ran.
    bool confirms = true;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString suffix;
    // Builds a callback for one typed name. `name` is copied because the returned lambda outlives
    // this call, while the locals it captures by reference outlive every CModalAnswer scope below.
    auto typeAndAccept = [&](const QString& name) {
        return [&, name](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            mode = dialog->acceptMode();
            suffix = dialog->defaultSuffix();
            // The dialog is pointed at the temporary directory so that the typed bare name
            // resolves inside it.
            dialog->setDirectory(QString::fromStdString(dir.Path()));
            TypeFileName(dialog, name);
            static_cast<QDialog*>(dialog)->accept();
        };
    };

    {
        CModalAnswer answer(typeAndAccept(QStringLiteral("licenses")));
        // Worked case: the typed "licenses" has no suffix, so the default "DAT" is appended in
        // lower case, giving "<dir>/licenses.dat".
        EXPECT_EQ(dialogs.AskSaveFileName(filter, "DAT"), dir / "licenses.dat");
    }
    EXPECT_EQ(filters, ToQtNameFilters(filter));
    // The first filter of the list is the one selected when the dialog opens.
    EXPECT_EQ(selectedFilter, filters.value(0));
    EXPECT_FALSE(confirms);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    // Lower case, so that the "*.dat" filter shows the file it names.
    EXPECT_EQ(suffix, QStringLiteral("dat"));

    // An existing file is returned without a question: the caller asks.
    {
        CModalAnswer answer(typeAndAccept(QStringLiteral("old.lic")));
        // "old.lic" already has a suffix, so nothing is added, and the existing file is returned
        // as typed.
        EXPECT_EQ(dialogs.AskSaveFileName(filter, "DAT"), dir / "old.lic");
    }

    CModalAnswer cancel([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    // A rejected dialog gives no name.
    EXPECT_EQ(dialogs.AskSaveFileName(filter, "DAT"), std::nullopt);
}

TEST_F(QtDialogsTest, OpenDialogReturnsTheFullPathOfAnExistingFile)
{
    CTempDir dir;
    std::ofstream(dir / "vendord") << "daemon";
    CQtDialogs dialogs(m_owner.get());
    const char* filter
        = "License files (*.dat)|*.dat|License files (*.lic)|*.lic|All files (*.*)|*.*||";
    QStringList filters;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    CModalAnswer answer([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        // Recorded to check that the dialog accepts only a file that already exists.
        fileMode = dialog->fileMode();
        dialog->setDirectory(QString::fromStdString(dir.Path()));
        TypeFileName(dialog, QStringLiteral("vendord"));
        static_cast<QDialog*>(dialog)->accept();
    });
    // "vendord" has no suffix, and the open dialog adds none, so the path comes back exactly as
    // the file's full path in the directory.
    EXPECT_EQ(dialogs.AskOpenFileName(filter), dir / "vendord");
    EXPECT_EQ(filters, ToQtNameFilters(filter));
    EXPECT_EQ(fileMode, QFileDialog::ExistingFile);
}

} // namespace
