// `pellam-cli read FILE...`: licence files' entries in the form that
// `pellam-cli make --input` takes, so that issued licences can be issued
// again with new dates.
#pragma once

#include "check/LicenseInput.h"
#include "io/Result.h"
#include "license/LicenseFields.h"

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

class CReadCommand {
public:
    explicit CReadCommand(CLI::App& app);

    bool Parsed() const;

    // Exit status: 0 read, 1 a file that its entries cannot give back (with
    // errors, or lines no entry writes: nothing is printed but the reasons)
    // or output that could not be written, 2 a file that cannot be read.
    int Run(
        std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const;

private:
    // Checks every file, printing its findings and why one cannot be given
    // back; gives the inputs, opened for a second reading, when all can.
    Result<std::vector<CLicenseInput>> CheckFiles(
        std::istream& in, std::ostream& err, std::chrono::sys_days today) const;
    // Writes the entries of the files checked.
    Result<void> WriteEntries(
        std::vector<CLicenseInput>& inputs, std::ostream& out, std::chrono::sys_days today) const;

    CLI::App* m_command;
    std::vector<std::string> m_files;
    bool m_csv = false;
};

// One entry as a line of JSON with the keys of `make --input`. Every key that
// the entry's type uses is written, empty texts included, so that the stored
// form values never fill in for it.
void AppendEntryJson(std::string& out, const LicenseFields& fields);

// The CSV header row, and one entry as a CSV row with the same keys. A cell
// that a spreadsheet would run as a formula is written after the apostrophe
// that makes it text (FormulaGuard.h).
void AppendEntryCsvHeader(std::string& out);
void AppendEntryCsv(std::string& out, const LicenseFields& fields);
