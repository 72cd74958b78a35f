// A scripted user for the window's dialogs: records every message box with its
// buttons and every file dialog with its filter, and answers from queues. A
// question or dialog with no answer queued fails the test, so none goes
// unnoticed. An answer of nothing is Escape (or the box's close button).
#pragma once

#include "ui/Dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class CFakeDialogs : public IDialogs {
public:
    enum class Kind {
        kYesNo,
        kOk,
        kSaveFile,
        kOpenFile,
        kYesNoOrCancel,
        kInformation,
        kProceedOrCancel,
        kText,
    };

    struct Shown {
        Kind kind;
        std::string text; // the message, the dialog's filter, or the prompt
        // The save dialog's default extension, the caption of the button that
        // goes on, or the text a field starts with.
        std::string defaultExtension;

        bool operator==(const Shown&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Shown& s)
        {
            static const char* const kinds[] = { "YesNo", "Ok", "SaveFile", "OpenFile",
                "YesNoOrCancel", "Information", "ProceedOrCancel", "Text" };
            return out << kinds[int(s.kind)] << " \"" << s.text << "\" " << s.defaultExtension;
        }
    };

    bool AskYesNo(std::string_view text) override
    {
        shown.push_back({ Kind::kYesNo, std::string(text), {} });
        // Escape answers No here.
        return NextAnswer(text).value_or(false);
    }

    Answer AskYesNoOrCancel(std::string_view text) override
    {
        shown.push_back({ Kind::kYesNoOrCancel, std::string(text), {} });
        const std::optional<bool> answer = NextAnswer(text);
        if (!answer)
            return Answer::kCancel;
        return *answer ? Answer::kYes : Answer::kNo;
    }

    void Tell(std::string_view text) override
    {
        shown.push_back({ Kind::kOk, std::string(text), {} });
    }

    void Inform(std::string_view text) override
    {
        shown.push_back({ Kind::kInformation, std::string(text), {} });
    }

    std::optional<std::string> AskSaveFileName(
        std::string_view filter, std::string_view defaultExtension) override
    {
        shown.push_back({ Kind::kSaveFile, std::string(filter), std::string(defaultExtension) });
        return NextFileName("save");
    }

    std::optional<std::string> AskOpenFileName(std::string_view filter) override
    {
        shown.push_back({ Kind::kOpenFile, std::string(filter), {} });
        return NextFileName("open");
    }

    bool AskProceedOrCancel(std::string_view text, std::string_view proceedCaption) override
    {
        shown.push_back({ Kind::kProceedOrCancel, std::string(text), std::string(proceedCaption) });
        // Escape cancels.
        return NextAnswer(text).value_or(false);
    }

    std::optional<std::string> AskText(std::string_view prompt, std::string_view initial) override
    {
        shown.push_back({ Kind::kText, std::string(prompt), std::string(initial) });
        if (texts.empty()) {
            ADD_FAILURE() << "unexpected text question: " << prompt;
            return std::nullopt;
        }
        std::optional<std::string> text = texts.front();
        texts.pop_front();
        return text;
    }

    // Forgets what was shown so far.
    std::vector<Shown> TakeShown()
    {
        std::vector<Shown> taken;
        taken.swap(shown);
        return taken;
    }

    std::deque<std::optional<bool>> answers; // Yes is true, Escape is nothing
    std::deque<std::optional<std::string>> fileNames; // nothing is Cancel
    std::deque<std::optional<std::string>> texts; // typed answers; nothing is Cancel
    std::vector<Shown> shown;

private:
    std::optional<bool> NextAnswer(std::string_view text)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const std::optional<bool> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::optional<std::string> NextFileName(const char* what)
    {
        if (fileNames.empty()) {
            ADD_FAILURE() << "unexpected " << what << " dialog";
            return std::nullopt;
        }
        std::optional<std::string> name = fileNames.front();
        fileNames.pop_front();
        return name;
    }
};
