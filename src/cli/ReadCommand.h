// `pellam-cli read FILE`: a licence file's entries in the form that
// `pellam-cli make --input` takes, so that issued licences can be issued
// again with new dates.
#pragma once

#include "license/LicenseFields.h"

#include <chrono>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

class CReadCommand {
public:
    explicit CReadCommand(CLI::App& app);

    bool Parsed() const;

    // Exit status: 0 read, 1 the file has errors (nothing is printed but the
    // findings), 2 the file cannot be read.
    int Run(
        std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const;

private:
    CLI::App* m_command;
    std::string m_file;
    bool m_csv = false;
};

// One entry as a line of JSON with the keys of `make --input`. Every key that
// the entry's type uses is written, empty texts included, so that the stored
// form values never fill in for it.
void AppendEntryJson(std::string& out, const LicenseFields& fields);

// The CSV header row, and one entry as a CSV row with the same keys.
void AppendEntryCsvHeader(std::string& out);
void AppendEntryCsv(std::string& out, const LicenseFields& fields);
