// Moving values between controls and members, and the sorted drop-down list.
#include "ui/DataExchange.h"

#include <QAbstractButton>
#include <QCompleter>
#include <QLineEdit>

void ExchangeText(CDataExchange& dx, QLineEdit* edit, std::string& value)
{
    if (dx.m_saveAndValidate)
        value = edit->text().toStdString();
    else
        edit->setText(QString::fromStdString(value));
}

void ExchangeCheck(CDataExchange& dx, QAbstractButton* check, int& value)
{
    if (dx.m_saveAndValidate)
        value = check->isChecked() ? 1 : 0;
    else
        check->setChecked(value != 0);
}

void ExchangeComboText(CDataExchange& dx, QComboBox* combo, std::string& value)
{
    if (dx.m_saveAndValidate) {
        value = combo->currentText().toStdString();
        return;
    }
    const QString text = QString::fromStdString(value);
    if (!text.isEmpty()) {
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
                combo->setCurrentIndex(i);
                combo->setEditText(combo->itemText(i));
                return;
            }
        }
    }
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

CSortedComboBox::CSortedComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // Made editable by handing it a field. A field that comes without a
    // completer would get the combo box's own, built with its model only to
    // be thrown away below; an empty one keeps it from being built.
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    QCompleter placeholder;
    edit->setCompleter(&placeholder);
    setLineEdit(edit);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
}

int CSortedComboBox::AddSortedEntry(const QString& text)
{
    int place = 0;
    for (; place < count(); ++place) {
        const int order = QString::compare(itemText(place), text, Qt::CaseInsensitive);
        if (order == 0)
            return place;
        if (order > 0)
            break;
    }
    // Inserting must not change what the field shows.
    const QString shown = currentText();
    insertItem(place, text);
    setEditText(shown);
    return place;
}
