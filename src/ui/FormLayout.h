// Small helpers that build the pages' controls the same way everywhere:
// captions as plain text, each caption the buddy of its field so that a
// screen reader names the field by it, and object names the tests find.
#pragma once

#include <QString>

class QComboBox;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// A caption. `name` is its object name.
QLabel* MakeLabel(QWidget* parent, const char* caption, const char* name);

// Makes `label` the caption of `field`: its buddy and its accessible name.
void SetCaption(QLabel* label, QWidget* field);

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
