// The dialogs a page may open: message boxes and the file dialogs. Pages get
// them through this interface so that the tests can answer in their place.
#pragma once

#include "license/UserPrompt.h"

#include <optional>
#include <string>
#include <string_view>

// Message boxes are modal to the main window, titled with the program's name
// and carry the warning icon: AskYesNo offers Yes and No, Tell offers OK.
class IDialogs : public IUserPrompt {
public:
    // Asks for an existing file to open. `filter` is in the same form as the
    // save dialog's; the first choice is selected. Returns the full path of the
    // chosen file, or nothing when cancelled.
    virtual std::optional<std::string> AskOpenFileName(std::string_view filter) = 0;
};
