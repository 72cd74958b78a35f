// Questions and messages of the core, on the command line.
#include "cli/CliPrompt.h"

CCliPrompt::CCliPrompt(std::ostream& err, bool answerYes)
    : m_err(err)
    , m_answerYes(answerYes)
{
}

bool CCliPrompt::AskYesNo(std::string_view text)
{
    if (m_answerYes)
        return true;
    m_err << "pellam-cli: " << text << "\npellam-cli: refused; answer Yes with --yes\n";
    return false;
}

void CCliPrompt::Tell(std::string_view text)
{
    m_err << "pellam-cli: " << text << '\n';
}

std::optional<std::string> CCliPrompt::AskSaveFileName(std::string_view, std::string_view)
{
    m_err << "pellam-cli: no file name given\n";
    return std::nullopt;
}
