// Printing the checker's findings: the compilers' form that editors jump to,
// or JSON Lines for scripts; and the checked, buffered writing of what
// `check` and `read` print.
#pragma once

#include "check/LicenseChecker.h"
#include "io/Result.h"
#include "license/Finding.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// FILE:LINE:COLUMN: error|warning: text, one finding a line. The file name is
// made printable.
void AppendFindingLine(std::string& out, std::string_view file, const Finding& finding);

// One JSON object a finding: file, line, column, severity, field (its JSON
// key, or null) and text.
void AppendFindingJson(std::string& out, std::string_view file, const Finding& finding);

// The line that says how many findings of a file were left out after the
// kept ones ("FILE: 3 more errors and 0 more warnings not shown"), or nothing
// when none were. In JSON, an object of the same keys with the severity
// "note", no line, column or field.
void AppendLeftOut(std::string& out, std::string_view file, const FindingCounts& counts, bool json);

// Text for standard output, gathered in blocks and written one block at a
// time, every write checked. After a failure nothing more is written and the
// failure stays ("cannot write to standard output: No space left on device").
class COutputBuffer {
public:
    explicit COutputBuffer(std::ostream& out)
        : m_out(out)
    {
    }

    // The text to append to; written once it holds a block.
    std::string& Text() { return m_text; }

    // Writes the text gathered when it holds a block.
    void WriteIfFull()
    {
        if (m_text.size() >= kBlock)
            Write();
    }

    // Writes the text gathered and flushes the stream.
    Result<void> Flush();

    bool Failed() const { return m_failure.has_value(); }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    void Write();

    std::ostream& m_out;
    std::string m_text;
    std::optional<Failure> m_failure;
};
