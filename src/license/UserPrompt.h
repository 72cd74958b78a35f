// How the core talks to the user: the window answers with real dialogs, the
// command line with its flags, the tests with a scripted fake.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class IUserPrompt {
public:
    virtual ~IUserPrompt() = default;

    // Shows a question with Yes and No buttons; true for Yes.
    virtual bool AskYesNo(std::string_view text) = 0;

    // Shows a message with an OK button.
    virtual void Tell(std::string_view text) = 0;

    // Asks for a file to save to. `filter` is in the form
    // "DAT File (*.dat)|*.dat|LIC File (*.lic)|*.lic|All Files (*.*)|*.*||";
    // `defaultExtension` (without the dot) is added to a name typed without
    // one. Returns the full path of the chosen file, or nothing when cancelled.
    // The dialog asks nothing about existing files: the caller does.
    virtual std::optional<std::string> AskSaveFileName(
        std::string_view filter, std::string_view defaultExtension)
        = 0;
};
