// Small helpers that build the pages' controls the same way everywhere:
// captions as plain text, each caption the buddy of its field so that a
// screen reader names the field by it, and object names the tests find.
// A caption may mark its shortcut letter with '&' ("&Feature Name" is reached
// with Alt+F); the letter is underlined and the caption's text stays as it is.
#pragma once

#include <QList>
#include <QString>

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// A caption. `name` is its object name.
QLabel* MakeLabel(QWidget* parent, const char* caption, const char* name);

// The caption as it reads, without its shortcut marker; "&&" is one '&'.
QString StripMnemonic(const QString& caption);

// Makes `label` the caption of `field`: its buddy, so that the caption's
// shortcut letter leads to the field, and its accessible name.
void SetCaption(QLabel* label, QWidget* field);

// Makes a group of radio buttons one Tab stop: the ticked button, however it
// came to be ticked (the first button while none is). The arrow keys move
// between the buttons of a group, ticking them.
void MakeOneTabStop(const QList<QAbstractButton*>& buttons);

// A single-line edit with its caption to the left, in `row` of `grid`
// (caption in column 0, field in column 1). The objects are named
// `<base>Label` and `<base>Edit`.
QLineEdit* AddLabelledEdit(
    QWidget* parent, QGridLayout* grid, int row, const char* caption, const char* base);

// A push button that is never a default button.
QPushButton* MakeButton(QWidget* parent, const char* caption, const char* name);

// A status line: plain text, empty at first.
QLabel* MakeStatusLabel(QWidget* parent, const char* name);

// Lays out a settings page: its fields at the top, and at the bottom the
// status line with the "Save" button to its right.
void LayOutSettingsPage(QWidget* page, QLayout* fields, QLabel* status, QPushButton* save);
