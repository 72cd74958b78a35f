// Printing the checker's findings: the compilers' form that editors jump to,
// or JSON Lines for scripts.
#pragma once

#include "check/Finding.h"

#include <string>
#include <string_view>
#include <vector>

// FILE:LINE:COLUMN: error|warning: text, one finding a line.
void AppendFindingLines(
    std::string& out, std::string_view file, const std::vector<Finding>& findings);

// One JSON object a finding: file, line, column, severity, field (its JSON
// key, or null) and text.
void AppendFindingJson(
    std::string& out, std::string_view file, const std::vector<Finding>& findings);
