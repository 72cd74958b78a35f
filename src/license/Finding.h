// What the field rules and the checker report about a licence file or an
// entry: one value per finding, printed by the front ends.
#pragma once

#include "license/LicenseFields.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class Severity {
    kError, // a licence server could not read the line as the vendor meant it
    kWarning, // allowed, but suspicious
};

struct Finding {
    Severity severity = Severity::kError;
    std::size_t line = 0; // counting from 1; 0 for an entry that is not in a file
    std::size_t column = 0; // byte column counting from 1
    std::optional<EntryField> field; // none for a finding about a whole line or the file
    std::string text;
    // Set on a finding about lines that no entry gives back: `read` refuses
    // such a file rather than drop those lines, even when the finding is a
    // warning.
    bool lostByRead = false;
};

// How the findings name a field in a sentence ("the server host id").
std::string_view FieldDescription(EntryField field);

inline bool IsError(const Finding& finding)
{
    return finding.severity == Severity::kError;
}
