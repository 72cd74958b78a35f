// Message boxes and file dialogs on Qt Widgets.
#include "ui/QtDialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Builds the box the way every message of the program looks. The text is
// plain: a typed date or a path must never be read as markup. A Cancel among
// `buttons` is not shown: it is what Escape and the close button press.
int ShowMessageBox(QWidget* owner, std::string_view text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon = QMessageBox::Warning)
{
    QMessageBox box(icon, QString::fromLatin1(kApplicationName), FromUtf8(text), buttons, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    box.setWindowModality(Qt::ApplicationModal);
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) {
        box.setEscapeButton(cancel);
        cancel->hide();
    }
    return box.exec();
}

std::optional<std::string> RunFileDialog(QFileDialog& dialog, std::string_view filter)
{
    const QStringList filters = ToQtNameFilters(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath()).toStdString();
}

} // namespace

QStringList ToQtNameFilters(std::string_view filter)
{
    const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const QString patterns = parts.at(i + 1).trimmed();
        if (description.isEmpty() || patterns.isEmpty())
            break; // the "||" that ends the list
        QStringList qtPatterns;
        for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            qtPatterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        // Qt reads the patterns from the parentheses at the end of the text, so
        // the description's own copy of them is replaced rather than repeated.
        const QString shown = QLatin1Char('(') + patterns + QLatin1Char(')');
        if (description.endsWith(shown))
            description.chop(shown.size());
        filters << description.trimmed() + QStringLiteral(" (") + qtPatterns.join(QLatin1Char(' '))
                + QLatin1Char(')');
    }
    return filters;
}

CQtDialogs::CQtDialogs(QWidget* owner)
    : m_owner(owner)
{
}

void CQtDialogs::SetOwner(QWidget* owner)
{
    m_owner = owner;
}

bool CQtDialogs::AskYesNo(std::string_view text)
{
    return ShowMessageBox(m_owner, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void CQtDialogs::Tell(std::string_view text)
{
    ShowMessageBox(m_owner, text, QMessageBox::Ok, QMessageBox::Ok);
}

IDialogs::Answer CQtDialogs::AskYesNoOrCancel(std::string_view text)
{
    switch (ShowMessageBox(m_owner, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::kYes;
    case QMessageBox::No:
        return Answer::kNo;
    default:
        return Answer::kCancel;
    }
}

void CQtDialogs::Inform(std::string_view text)
{
    ShowMessageBox(m_owner, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information);
}

std::optional<std::string> CQtDialogs::AskSaveFileName(
    std::string_view filter, std::string_view defaultExtension)
{
    QFileDialog dialog(m_owner, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The caller asks about an existing file itself, with its own wording.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Names are case-sensitive here, and the "*.dat" filter would hide a file
    // named with "DAT": the extension is added in lower case.
    dialog.setDefaultSuffix(FromUtf8(defaultExtension).toLower());
    return RunFileDialog(dialog, filter);
}

std::optional<std::string> CQtDialogs::AskOpenFileName(std::string_view filter)
{
    QFileDialog dialog(m_owner, QStringLiteral("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog, filter);
}

bool CQtDialogs::AskProceedOrCancel(std::string_view text, std::string_view proceedCaption)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kApplicationName), FromUtf8(text),
        QMessageBox::Cancel, m_owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* proceed = box.addButton(FromUtf8(proceedCaption), QMessageBox::AcceptRole);
    // Going on is never what Enter does by accident.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == proceed;
}

std::optional<std::string> CQtDialogs::AskText(std::string_view prompt, std::string_view initial)
{
    QInputDialog dialog(m_owner);
    dialog.setWindowTitle(QString::fromLatin1(kApplicationName));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(FromUtf8(prompt));
    dialog.setTextValue(FromUtf8(initial));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}
