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

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

struct FilterCase {
    const char* filter;
    QStringList expected;
};

class NameFilterTest : public ::testing::TestWithParam<FilterCase> { };

TEST_P(NameFilterTest, ConvertsEachPairIntoOneQtFilter)
{
    EXPECT_EQ(ToQtNameFilters(GetParam().filter), GetParam().expected);
}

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
    void SetUp() override { m_owner->show(); }
    void TearDown() override
    {
        m_owner.reset();
        CWindowTest::TearDown();
    }

    // Types the name into the dialog's file name field, as a user would.
    static void TypeFileName(QFileDialog* dialog, const QString& name)
    {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
    }

    std::unique_ptr<QWidget> m_owner = std::make_unique<QWidget>();
};

struct BoxCase {
    bool question;
    QMessageBox::StandardButton press;
    bool expected;
};

class MessageBoxTest : public QtDialogsTest, public ::testing::WithParamInterface<BoxCase> { };

TEST_P(MessageBoxTest, IsAModalWarningTitledWithTheProgramName)
{
    const BoxCase c = GetParam();
    // Markup in a message is shown as it stands, never interpreted.
    const std::string text = "Sorry, the file \"<b>a&b</b>\" is not a writable file.";
    QMessageBox::StandardButtons buttons;
    QString title;
    QString shownText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    bool modal = false;
    QWidget* parent = nullptr;
    CModalAnswer answer([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        buttons = box->standardButtons();
        title = box->windowTitle();
        shownText = box->text();
        icon = box->icon();
        format = box->textFormat();
        modal = box->isModal();
        parent = box->parentWidget();
        box->button(c.press)->click();
    });

    CQtDialogs dialogs(m_owner.get());
    bool result = true;
    if (c.question)
        result = dialogs.AskYesNo(text);
    else
        dialogs.Tell(text);

    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(title, QStringLiteral("Evaluation License Generator"));
    EXPECT_EQ(shownText, QString::fromStdString(text));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, m_owner.get());
    if (c.question) {
        EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(result, c.expected);
    } else {
        EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxTest,
    ::testing::Values(BoxCase { true, QMessageBox::Yes, true },
        BoxCase { true, QMessageBox::No, false }, BoxCase { false, QMessageBox::Ok, true }));

TEST_F(QtDialogsTest, SaveDialogAddsTheDefaultExtensionAndAsksNothingAboutExistingFiles)
{
    CTempDir dir;
    std::ofstream(dir / "old.lic") << "old";
    CQtDialogs dialogs(m_owner.get());
    const char* filter = "DAT File (*.dat)|*.dat|LIC File (*.lic)|*.lic|All Files (*.*)|*.*||";

    QStringList filters;
    QString selectedFilter;
    bool confirms = true;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString suffix;
    auto typeAndAccept = [&](const QString& name) {
        return [&, name](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            mode = dialog->acceptMode();
            suffix = dialog->defaultSuffix();
            dialog->setDirectory(QString::fromStdString(dir.Path()));
            TypeFileName(dialog, name);
            static_cast<QDialog*>(dialog)->accept();
        };
    };

    {
        CModalAnswer answer(typeAndAccept(QStringLiteral("licenses")));
        EXPECT_EQ(dialogs.AskSaveFileName(filter, "DAT"), dir / "licenses.DAT");
    }
    EXPECT_EQ(filters, ToQtNameFilters(filter));
    EXPECT_EQ(selectedFilter, filters.value(0));
    EXPECT_FALSE(confirms);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(suffix, QStringLiteral("DAT"));

    // An existing file is returned without a question: the caller asks.
    {
        CModalAnswer answer(typeAndAccept(QStringLiteral("old.lic")));
        EXPECT_EQ(dialogs.AskSaveFileName(filter, "DAT"), dir / "old.lic");
    }

    CModalAnswer cancel([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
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
        fileMode = dialog->fileMode();
        dialog->setDirectory(QString::fromStdString(dir.Path()));
        TypeFileName(dialog, QStringLiteral("vendord"));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(dialogs.AskOpenFileName(filter), dir / "vendord");
    EXPECT_EQ(filters, ToQtNameFilters(filter));
    EXPECT_EQ(fileMode, QFileDialog::ExistingFile);
}

} // namespace
