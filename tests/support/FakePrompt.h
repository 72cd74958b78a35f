// A scripted user: records every text shown and answers questions and file
// dialogs from queues. A question or dialog with no answer queued fails the
// test, so no prompt goes unnoticed.
#pragma once

#include "license/UserPrompt.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

class CFakePrompt : public IUserPrompt {
public:
    struct Shown {
        enum Kind { kQuestion, kMessage, kSaveDialog } kind;
        std::string text; // the question or message; for a dialog, its filter
        std::string defaultExtension;

        bool operator==(const Shown&) const = default;
    };

    bool AskYesNo(std::string_view text) override
    {
        shown.push_back({ Shown::kQuestion, std::string(text), {} });
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void Tell(std::string_view text) override
    {
        shown.push_back({ Shown::kMessage, std::string(text), {} });
    }

    std::optional<std::string> AskSaveFileName(
        std::string_view filter, std::string_view defaultExtension) override
    {
        shown.push_back({ Shown::kSaveDialog, std::string(filter), std::string(defaultExtension) });
        if (fileNames.empty()) {
            ADD_FAILURE() << "unexpected save dialog";
            return std::nullopt;
        }
        std::optional<std::string> name = fileNames.front();
        fileNames.pop_front();
        return name;
    }

    // The texts of every question and message, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Shown& s : shown) {
            if (s.kind != Shown::kSaveDialog)
                texts.push_back(s.text);
        }
        return texts;
    }

    std::deque<bool> answers; // Yes is true
    std::deque<std::optional<std::string>> fileNames; // nothing is Cancel
    std::vector<Shown> shown;
};
