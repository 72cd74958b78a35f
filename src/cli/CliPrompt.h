// The user of the command line: messages go to the error stream, and the
// questions are answered by the --yes flag instead of a person.
#pragma once

#include "license/UserPrompt.h"

#include <ostream>

class CCliPrompt : public IUserPrompt {
public:
    CCliPrompt(std::ostream& err, bool answerYes);

    // With --yes every question is answered Yes. Without it the question is
    // printed and answered No, which refuses what it asked about.
    bool AskYesNo(std::string_view text) override;
    void Tell(std::string_view text) override;

    // The command line always names its file, so no dialog is ever shown.
    std::optional<std::string> AskSaveFileName(
        std::string_view filter, std::string_view defaultExtension) override;

private:
    std::ostream& m_err;
    bool m_answerYes;
};
