// Moving values between a page's controls and its members, in either
// direction, and the sorted editable drop-down list the pages use.
#pragma once

#include <QComboBox>

#include <string>

class QAbstractButton;
class QLineEdit;

// One exchange: from the controls into the members (`m_saveAndValidate`
// true), or from the members into the controls.
class CDataExchange {
public:
    explicit CDataExchange(bool saveAndValidate)
        : m_saveAndValidate(saveAndValidate)
    {
    }

    const bool m_saveAndValidate;
};

// Text for text, as UTF-8, without any check or trimming.
void ExchangeText(CDataExchange& dx, QLineEdit* edit, std::string& value);

// A check box and its 0/1 flag.
void ExchangeCheck(CDataExchange& dx, QAbstractButton* check, int& value);

// Taking out reads what the field shows. Putting in selects the first entry
// that begins with the value, letter case ignored, and shows that entry in
// full; without such an entry the value is shown unchanged. An empty value
// shows the empty text.
void ExchangeComboText(CDataExchange& dx, QComboBox* combo, std::string& value);

// An editable drop-down list that keeps its entries in alphabetical order
// (letter case ignored) and accepts any typed text. It neither completes
// typed text nor adds it to the list on its own.
class CSortedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CSortedComboBox(QWidget* parent = nullptr);

    // Adds `text` in its sorted place unless an entry equal to it, letter case
    // ignored, is already listed. Returns the index of that entry.
    int AddSortedEntry(const QString& text);
};
