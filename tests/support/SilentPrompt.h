// A user who says Yes to every question and never picks a file: for the
// benchmarks and the fuzz targets, where no one answers.
#pragma once

#include "license/UserPrompt.h"

class CSilentPrompt : public IUserPrompt {
public:
    bool AskYesNo(std::string_view) override { return true; }
    void Tell(std::string_view) override { }
    std::optional<std::string> AskSaveFileName(std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
};
