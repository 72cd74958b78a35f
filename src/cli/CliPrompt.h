// The user of the command line: messages go to the error stream, and a
// question is asked of the person at the terminal, or answered by --yes.
#pragma once

#include "license/UserPrompt.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// The terminal a question can wait on: standard input and standard error
// both a terminal, as when a person runs the program by hand.
class ITerminal {
public:
    virtual ~ITerminal() = default;

    // Writes `question` to `err` (which it flushes) and waits for the line
    // typed in answer, without its line end. None at the end of input
    // (Ctrl-D), on Ctrl-C, or when it cannot be read.
    virtual std::optional<std::string> AskLine(std::ostream& err, std::string_view question) = 0;
};

// The process's own terminal, or none when standard input or standard error
// is not a terminal (a pipe, a file, a script's output).
std::unique_ptr<ITerminal> OpenTerminal();

class CCliPrompt : public IUserPrompt {
public:
    // `terminal` may be null: nobody can answer, and questions are refused.
    CCliPrompt(std::ostream& err, bool answerYes, ITerminal* terminal);

    // With --yes every question is answered Yes without being shown. On a
    // terminal the question waits for y or n; an empty answer takes
    // `defaultYes`, the end of input or Ctrl-C refuses. Without a terminal
    // the question is shown and refused.
    bool Ask(std::string_view question, bool defaultYes);

    // Why a question that Ask refused was refused, for the refusal message.
    std::string_view RefusalReason() const;

    // The builder's questions (never reached by the commands, which ask
    // their own), answered like Ask with No as the default.
    bool AskYesNo(std::string_view text) override;
    void Tell(std::string_view text) override;

    // The command line always names its file, so no dialog is ever shown.
    std::optional<std::string> AskSaveFileName(
        std::string_view filter, std::string_view defaultExtension) override;

private:
    std::ostream& m_err;
    bool m_answerYes;
    ITerminal* m_terminal;
};
