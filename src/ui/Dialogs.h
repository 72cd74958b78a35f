// The dialogs a page may open: message boxes and the file dialogs. Pages get
// them through this interface so that the tests can answer in their place.
#pragma once

#include "license/UserPrompt.h"

#include <optional>
#include <string>
#include <string_view>

// Message boxes are modal to the main window, titled with the program's name
// and carry the warning icon: AskYesNo offers Yes and No, Tell offers OK.
// Escape and a box's close button answer No to a question.
class IDialogs : public IUserPrompt {
public:
    enum class Answer { kYes, kNo, kCancel };

    // A Yes/No question where No throws the user's work away: Escape and the
    // close button cancel instead of answering No.
    virtual Answer AskYesNoOrCancel(std::string_view text) = 0;

    // Shows information rather than a warning: the information icon and OK.
    virtual void Inform(std::string_view text) = 0;

    // Asks for an existing file to open. `filter` is in the same form as the
    // save dialog's; the first choice is selected. Returns the full path of the
    // chosen file, or nothing when cancelled.
    virtual std::optional<std::string> AskOpenFileName(std::string_view filter) = 0;

    // A warning with two buttons: one captioned `proceedCaption`, which goes
    // on with something the user may not want, and Cancel, which Escape and
    // the close button press too. True when the user chose to go on.
    virtual bool AskProceedOrCancel(std::string_view text, std::string_view proceedCaption) = 0;

    // Asks for one line of text under `prompt`, the field holding `initial`.
    // Returns the text as typed, or nothing when cancelled.
    virtual std::optional<std::string> AskText(std::string_view prompt, std::string_view initial)
        = 0;
};
