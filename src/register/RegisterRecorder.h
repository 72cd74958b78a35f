// Recording what a run writes, so that no licence file ever stands on disk
// with entries the register does not know:
//
//   CRegisterRecorder recorder(reg);
//   recorder.Begin(outputPath, customer);       // takes the register's write lock
//   recorder.Add(fields, lines) ...              // each entry, as it is composed
//   recorder.RecordPending();                    // one commit, before the file is in place
//   ... the file is renamed into place (or written to standard output) ...
//   recorder.Confirm();                          // or Abandon() when the file was not written
//
// Killed before RecordPending, the run has recorded nothing and written
// nothing. Killed after it, the register holds the entries as pending, and
// the next command that opens the register looks at the file: there and
// holding the lines, they are issued; otherwise they are marked as never
// written, and `issued` says so.
#pragma once

#include "register/IRegister.h"

#include "io/Result.h"
#include "license/LicenseFields.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The record an entry renews, and the renewals of it that the user was shown
// (a renewal of a record that was renewed already is allowed after a
// warning; one made meanwhile by another desk is refused).
struct RenewalLink {
    std::int64_t renews = 0;
    std::vector<std::int64_t> knownRenewals;
};

struct RecordedEntries {
    std::size_t added = 0; // new records
    std::size_t known = 0; // entries whose lines were already recorded for that file
};

class CRegisterRecorder {
public:
    explicit CRegisterRecorder(IRegister& reg);
    ~CRegisterRecorder();
    CRegisterRecorder(const CRegisterRecorder&) = delete;
    CRegisterRecorder& operator=(const CRegisterRecorder&) = delete;

    // Starts recording the entries of one output. `outputPath` is the file as
    // the user named it ("-" for standard output); the register keeps it
    // absolute. The time, user and host are this run's.
    Result<void> Begin(std::string_view outputPath, std::string_view customer);
    // The same with every part of the write given (imports, tests).
    Result<void> Begin(const WriteHeader& header);

    // Records one entry: `fields` as the builder took them, `exactLines` the
    // lines written for it, each ending in CR LF. The record keeps the fields
    // read back from the lines, as `verify` will read them from the file, so
    // that an entry always matches its own record; the given fields stand
    // only where the lines cannot be read. Returns the record's id.
    Result<std::int64_t> Add(const LicenseFields& fields, std::string_view exactLines,
        const RenewalLink* renewal = nullptr);

    // Commits every entry added since Begin as pending, in one transaction.
    // When it fails nothing is recorded, and the file must not be written.
    Result<RecordedEntries> RecordPending();

    // The file is in place: its entries are issued. When this fails they
    // stay pending, and the next run settles them from the file.
    Result<void> Confirm();

    // The file could not be written: its entries are marked as never
    // written at once.
    Result<void> Abandon();

private:
    IRegister& m_register;
    std::unique_ptr<IRecording> m_recording;
    std::optional<std::int64_t> m_writeId;
    bool m_committed = false;
    RecordedEntries m_entries;
    // The SERVER and DAEMON lines written last: the later floating entries of
    // a file share them, and are read with them.
    std::string m_serverLines;
    std::string m_text; // reused for reading each entry back
};

// This run's user: the login name of the effective user id.
std::string ThisUser();

// How the register names an output: "-" as it is, any other path made
// absolute (without following links).
std::string AbsoluteOutputPath(std::string_view path);
