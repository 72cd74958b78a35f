// The licence file checker: reads a file's lines and says, line and column
// exact, what a licence server could not read as the vendor meant it
// (errors) and what is allowed but suspicious (warnings).
#pragma once

#include "check/LicenseReader.h"
#include "license/Finding.h"
#include "license/LicenseFields.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

// One entry of a licence file: a FEATURE line and, for a floating one, the
// SERVER and DAEMON lines before it.
struct LicenseEntry {
    std::size_t line = 0;
    const FeatureLine* feature = nullptr;
    const ServerLine* server = nullptr; // null for all but floating entries
    const DaemonLine* daemon = nullptr; // null for all but floating entries
};

// How many findings of each severity the commands print for one file; those
// after them are only counted, as compilers do, so that a broken file of any
// size costs a bounded amount of memory and output.
inline constexpr std::size_t kKeptFindings = 1000;

// What a file's check found.
struct FindingCounts {
    std::size_t errors = 0; // all of them, those left out included
    std::size_t warnings = 0;
    std::size_t errorsLeftOut = 0; // found after the kept ones
    std::size_t warningsLeftOut = 0;
    // Some finding is about lines that no entry gives back (Finding::lostByRead).
    bool lostByRead = false;
};

// Checks a licence file line by line as it is read, in time linear in the
// file and memory bounded by its longest line and the kept findings. The
// findings of each line reach `onFinding` in the order of the lines, and
// within a line of the columns, once nothing later can change them: a SERVER
// or DAEMON line is judged by the entry line after it, so its findings wait
// for that line. `onEntry`, when given, receives every FEATURE line whose
// fields could be read, with texts that stay valid only during the call.
class CLicenseChecker {
public:
    using FindingSink = std::function<void(const Finding&)>;
    using EntrySink = std::function<void(const LicenseEntry&)>;

    // `today` is the day against which expiration dates are "already past".
    // `keep` is how many findings of each severity reach `onFinding`.
    CLicenseChecker(std::chrono::sys_days today, FindingSink onFinding, EntrySink onEntry = nullptr,
        std::size_t keep = std::numeric_limits<std::size_t>::max());
    ~CLicenseChecker();
    CLicenseChecker(const CLicenseChecker&) = delete;
    CLicenseChecker& operator=(const CLicenseChecker&) = delete;

    // The next line of the file, without its line end. `plain` says that the
    // line passed HoldsOnlyPlainBytes, so that its bytes need no test.
    void ReadLine(std::string_view text, LineEnd ending, bool plain = false);

    // Ends the file: the findings still waiting are passed on.
    void Finish();

    const FindingCounts& Counts() const;

    // Whether the line read last is a `#` comment line.
    bool LastLineIsComment() const;

    // Says that the lines handed in stay valid after the check (a text read
    // whole), so that the entries' server lines point into them rather than
    // into copies that go with the checker.
    void SetLinesStay();

    // Reads the lines for their entries only, without the rules on the
    // fields' values: for a second reading of a file already checked. What
    // keeps a line from being read is still found.
    void SetEntriesOnly();

private:
    class CFileChecker;
    std::unique_ptr<CFileChecker> m_checker;
};

// Checks the licence text `text` in one pass, appending all its findings in
// the order of the lines. `onEntry`, when given, receives every FEATURE line
// whose fields could be read, with the texts still pointing into `text`.
void CheckLicenseText(std::string_view text, std::chrono::sys_days today,
    std::vector<Finding>& findings,
    const std::function<void(const LicenseEntry&)>& onEntry = nullptr);

// The field block that `make` would need to write `entry` again, with the
// sharing text as the builder takes it.
LicenseFields FieldsOfEntry(const LicenseEntry& entry);

// Checks the entry that `make` is about to compose from `fields`: the same
// rules as for a file, each finding naming its field. `writesServerLines`
// says whether this entry brings the window's SERVER and DAEMON lines. Each
// finding's text follows `subject(field)` and a blank, but for the warning
// about the vendor name "unknown", which is a whole sentence.
void CheckEntryFields(const LicenseFields& fields, bool writesServerLines,
    std::chrono::sys_days today, const std::function<std::string(EntryField)>& subject,
    std::vector<Finding>& findings);

// The JSON key of a field, as `make --input` takes it ("serverHostId").
std::string_view FieldKey(EntryField field);

// Today in the local time zone.
std::chrono::sys_days LocalToday();
