// The two printed forms of the findings, and checked writing.
#include "cli/FindingsOutput.h"

#include "cli/JsonText.h"
#include "cli/StandardOutput.h"
#include "text/Printable.h"

#include <ostream>

namespace {

std::string_view SeverityWord(Severity severity)
{
    return severity == Severity::kError ? "error" : "warning";
}

std::string Counted(std::size_t count, const char* one, const char* many)
{
    // Plural unless exactly one, so a zero count reads "0 more warnings".
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

} // namespace

void AppendFindingLine(std::string& out, std::string_view file, const Finding& finding)
{
    AppendPrintable(out, file);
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

void AppendFindingJson(std::string& out, std::string_view file, const Finding& finding)
{
    out += "{\"file\":";
    AppendJsonString(out, file);
    out += ",\"line\":";
    out += std::to_string(finding.line);
    out += ",\"column\":";
    out += std::to_string(finding.column);
    out += ",\"severity\":\"";
    out += SeverityWord(finding.severity);
    out += "\",\"field\":";
    // A finding tied to no field gets a JSON null, so every object carries the same keys.
    if (finding.field)
        AppendJsonString(out, FieldKey(*finding.field));
    else
        out += "null";
    out += ",\"text\":";
    AppendJsonString(out, finding.text);
    out += "}\n";
}

void AppendLeftOut(std::string& out, std::string_view file, const FindingCounts& counts, bool json)
{
    if (counts.errorsLeftOut == 0 && counts.warningsLeftOut == 0)
        return;
    // Both counts are printed once either is nonzero, e.g. "3 more errors and 0 more warnings not
    // shown".
    const std::string text = Counted(counts.errorsLeftOut, "more error", "more errors") + " and "
        + Counted(counts.warningsLeftOut, "more warning", "more warnings")
        + " not shown: only the first " + std::to_string(kKeptFindings) + " of each are printed";
    if (json) {
        out += "{\"file\":";
        AppendJsonString(out, file);
        // The note keeps the keys of a finding's object, with nulls for place and field, so a
        // script reading the lines can parse every object the same way.
        out += ",\"line\":null,\"column\":null,\"severity\":\"note\",\"field\":null,\"text\":";
        AppendJsonString(out, text);
        out += "}\n";
        return;
    }
    AppendPrintable(out, file);
    out += ": ";
    out += text;
    out += '\n';
}

void COutputBuffer::Write()
{
    // Once a write has failed no further write is tried, but the text is still dropped below, so
    // the buffer does not grow for the rest of the run.
    if (!m_failure && !m_text.empty()) {
        if (Result<void> written = WriteStandardOutput(m_out, m_text, false); !written)
            m_failure = written.failure();
    }
    m_text.clear();
}

Result<void> COutputBuffer::Flush()
{
    Write();
    // The stream is flushed only while every write has succeeded; a failure kept from any earlier
    // write is what this returns, on every later call as well.
    if (!m_failure) {
        if (Result<void> flushed = FlushStandardOutput(m_out); !flushed)
            m_failure = flushed.failure();
    }
    if (m_failure)
        return *m_failure;
    return {};
}
