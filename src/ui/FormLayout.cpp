// Helpers that build captions, fields and buttons of the pages.
#include "ui/FormLayout.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds the caption for MakeLabel and AddLabelledEdit: the caption is read as UTF-8 and the
// object name is set as given. Plain text keeps a caption that looks like markup showing as typed.
QLabel* NewLabel(QWidget* parent, const char* caption, const QString& name)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QLabel* MakeLabel(QWidget* parent, const char* caption, const char* name)
{
    return NewLabel(parent, caption, QString::fromLatin1(name));
}

// Drops each '&' and keeps the character after it, so "&&" gives one '&': "A&&B" becomes "A&B" and
// "&Feature Name" becomes "Feature Name". A lone '&' at the very end has nothing after it and is
// kept.
QString StripMnemonic(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption.at(i);
    }
    return text;
}

void SetCaption(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    // The accessible name is taken from the label's text now; a later change of the label's text
    // does not update it.
    field->setAccessibleName(StripMnemonic(label->text()));
}

void MakeOneTabStop(const QList<QAbstractButton*>& buttons)
{
    // The lambda holds its own copy of the list and runs on every toggle of any button, so the Tab
    // stop follows a tick made from code as well as by the user. With three buttons and the second
    // ticked, only the second gets StrongFocus. With none ticked, the first does. An empty list
    // does nothing.
    const auto update = [buttons] {
        const bool anyTicked = std::any_of(
            buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isChecked(); });
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            QAbstractButton* button = buttons.at(i);
            const bool stop = anyTicked ? button->isChecked() : i == 0;
            button->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    for (QAbstractButton* button : buttons)
        QObject::connect(button, &QAbstractButton::toggled, button, update);
    // Sets the focus policies before any toggle happens.
    update();
}

QLineEdit* AddLabelledEdit(
    QWidget* parent, QGridLayout* grid, int row, const char* caption, const char* base)
{
    const QString baseName = QString::fromLatin1(base);
    QLabel* label = NewLabel(parent, caption, baseName + QStringLiteral("Label"));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(baseName + QStringLiteral("Edit"));
    SetCaption(label, edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* caption, const char* name)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Auto-default is cleared as well: in a dialog, an auto-default button becomes the default
    // while it has the focus, and Enter would then press it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* MakeStatusLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    // A failure's reason may name a long path; it wraps instead of being cut.
    label->setWordWrap(true);
    return label;
}

void LayOutSettingsPage(QWidget* page, QLayout* fields, QLabel* status, QPushButton* save)
{
    auto* bottom = new QHBoxLayout;
    // The status line takes stretch 1 and fills the row, which keeps Save at the right edge. The
    // stretch below the fields keeps them at the top and the row at the bottom when the page is
    // taller.
    bottom->addWidget(status, 1);
    bottom->addWidget(save);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(bottom);
}
