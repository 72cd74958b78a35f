// A window's dialogs for the benchmarks: none is expected to open, and each
// would answer no.
#pragma once

#include "ui/Dialogs.h"

class CNoDialogs : public IDialogs {
public:
    bool AskYesNo(std::string_view) override { return false; }
    void Tell(std::string_view) override { }
    Answer AskYesNoOrCancel(std::string_view) override { return Answer::kNo; }
    void Inform(std::string_view) override { }
    std::optional<std::string> AskSaveFileName(std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
    std::optional<std::string> AskOpenFileName(std::string_view) override { return std::nullopt; }
    bool AskProceedOrCancel(std::string_view, std::string_view) override { return false; }
    std::optional<std::string> AskText(std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
};
