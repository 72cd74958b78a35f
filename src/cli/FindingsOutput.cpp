// The two printed forms of the findings.
#include "cli/FindingsOutput.h"

#include "cli/JsonText.h"

namespace {

std::string_view SeverityWord(Severity severity)
{
    return severity == Severity::kError ? "error" : "warning";
}

} // namespace

void AppendFindingLines(
    std::string& out, std::string_view file, const std::vector<Finding>& findings)
{
    for (const Finding& finding : findings) {
        out += file;
        out += ':';
        out += std::to_string(finding.line);
        out += ':';
        out += std::to_string(finding.column);
        out += ": ";
        out += SeverityWord(finding.severity);
        out += ": ";
        out += finding.text;
        out += '\n';
    }
}

void AppendFindingJson(
    std::string& out, std::string_view file, const std::vector<Finding>& findings)
{
    for (const Finding& finding : findings) {
        out += "{\"file\":";
        AppendJsonString(out, file);
        out += ",\"line\":";
        out += std::to_string(finding.line);
        out += ",\"column\":";
        out += std::to_string(finding.column);
        out += ",\"severity\":\"";
        out += SeverityWord(finding.severity);
        out += "\",\"field\":";
        if (finding.field)
            AppendJsonString(out, FieldKey(*finding.field));
        else
            out += "null";
        out += ",\"text\":";
        AppendJsonString(out, finding.text);
        out += "}\n";
    }
}
