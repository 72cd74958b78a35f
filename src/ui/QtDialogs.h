// Message boxes and file dialogs on Qt Widgets, and the conversion of the
// program's file filters into Qt's name filters.
#pragma once

#include "ui/Dialogs.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

// The program's name: the caption of the main window and of every message box.
inline constexpr char kApplicationName[] = "Evaluation License Generator";

// Turns a filter of "description|patterns|...||" pairs, patterns separated by
// ';', into one Qt name filter per pair, e.g. "DAT File (*.dat)". "*.*" means
// every file, so it becomes "*": here a name need not contain a dot.
QStringList ToQtNameFilters(std::string_view filter);

class CQtDialogs : public IDialogs {
public:
    explicit CQtDialogs(QWidget* owner = nullptr);

    // The window the dialogs are modal to; the main window once it exists.
    void SetOwner(QWidget* owner);

    bool AskYesNo(std::string_view text) override;
    void Tell(std::string_view text) override;
    Answer AskYesNoOrCancel(std::string_view text) override;
    void Inform(std::string_view text) override;
    std::optional<std::string> AskSaveFileName(
        std::string_view filter, std::string_view defaultExtension) override;
    std::optional<std::string> AskOpenFileName(std::string_view filter) override;
    bool AskProceedOrCancel(std::string_view text, std::string_view proceedCaption) override;
    std::optional<std::string> AskText(std::string_view prompt, std::string_view initial) override;

private:
    QPointer<QWidget> m_owner;
};
