// Questions and messages of the command line, and the terminal they wait on.
#include "cli/CliPrompt.h"

#include "text/AsciiCase.h"

#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void NoteInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl-C while a question waits answers No, so that the command refuses and
// ends as after any refusal, leaving nothing half-made behind. From before
// the question is shown until the answer is read, SIGINT is caught and held
// back; it is let through only while the program waits for input, so that a
// Ctrl-C typed at any moment interrupts the wait. Where SIGINT is ignored (a
// program started in the background), it stays ignored.
class CInterruptAtQuestion {
public:
    CInterruptAtQuestion()
    {
        ::sigaction(SIGINT, nullptr, &m_previous);
        m_active = m_previous.sa_handler != SIG_IGN;
        ::sigprocmask(SIG_SETMASK, nullptr, &m_previousMask);
        m_waitMask = m_previousMask;
        if (!m_active)
            return;
        g_interrupted = 0;
        sigset_t interrupt;
        ::sigemptyset(&interrupt);
        ::sigaddset(&interrupt, SIGINT);
        ::sigprocmask(SIG_BLOCK, &interrupt, nullptr);
        ::sigdelset(&m_waitMask, SIGINT);
        struct sigaction note { };
        note.sa_handler = NoteInterrupt;
        ::sigemptyset(&note.sa_mask);
        ::sigaction(SIGINT, &note, nullptr);
    }

    ~CInterruptAtQuestion()
    {
        if (!m_active)
            return;
        ::sigaction(SIGINT, &m_previous, nullptr);
        ::sigprocmask(SIG_SETMASK, &m_previousMask, nullptr);
    }

    CInterruptAtQuestion(const CInterruptAtQuestion&) = delete;
    CInterruptAtQuestion& operator=(const CInterruptAtQuestion&) = delete;

    // The signals held back while waiting for input: SIGINT is let through.
    const sigset_t* WaitMask() const { return &m_waitMask; }

private:
    bool m_active = false;
    struct sigaction m_previous { };
    sigset_t m_previousMask {};
    sigset_t m_waitMask {};
};

// Standard input of a process whose standard input and standard error are
// both terminals.
class CProcessTerminal : public ITerminal {
public:
    std::optional<std::string> AskLine(std::ostream& err, std::string_view question) override
    {
        const CInterruptAtQuestion interrupt;
        err << question;
        err.flush();
        std::string line;
        for (;;) {
            fd_set input;
            FD_ZERO(&input);
            FD_SET(STDIN_FILENO, &input);
            if (::pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, interrupt.WaitMask())
                < 0) {
                if (errno == EINTR && !g_interrupted)
                    continue;
                return std::nullopt;
            }
            char c = 0;
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            // The end of input or an error answers nothing.
            if (n != 1)
                return std::nullopt;
            if (c == '\n')
                return line;
            line += c;
        }
    }
};

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::unique_ptr<ITerminal> OpenTerminal()
{
    if (::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO))
        return std::make_unique<CProcessTerminal>();
    return nullptr;
}

CCliPrompt::CCliPrompt(std::ostream& err, bool answerYes, ITerminal* terminal)
    : m_err(err)
    , m_answerYes(answerYes)
    , m_terminal(terminal)
{
}

bool CCliPrompt::Ask(std::string_view question, bool defaultYes)
{
    if (m_answerYes)
        return true;
    if (!m_terminal) {
        m_err << "pellam-cli: " << question << '\n';
        return false;
    }
    std::string shown = "pellam-cli: ";
    shown += question;
    shown += defaultYes ? " [Y/n] " : " [y/N] ";
    for (;;) {
        const std::optional<std::string> line = m_terminal->AskLine(m_err, shown);
        if (!line) {
            // The cursor still stands after the question.
            m_err << '\n';
            return false;
        }
        const std::string_view answer = Trimmed(*line);
        if (answer.empty())
            return defaultYes;
        if (EqualsIgnoringCase(answer, "y") || EqualsIgnoringCase(answer, "yes"))
            return true;
        if (EqualsIgnoringCase(answer, "n") || EqualsIgnoringCase(answer, "no"))
            return false;
        m_err << "pellam-cli: please answer y or n\n";
    }
}

std::string_view CCliPrompt::RefusalReason() const
{
    return m_terminal ? "refused" : "refused; answer Yes with --yes";
}

bool CCliPrompt::AskYesNo(std::string_view text)
{
    if (Ask(text, false))
        return true;
    m_err << "pellam-cli: " << RefusalReason() << '\n';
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
