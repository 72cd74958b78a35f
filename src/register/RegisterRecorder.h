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
// One recording may cover several files and customers (a batch): Switch
// says where the entries added next go, and Confirm(path) or Abandon(path)
// settles the writes of one file once it is in place or has failed.
//
// Killed before RecordPending, the run has recorded nothing and written
// nothing. Killed after it, the register holds the entries as pending, and
// the next command that opens the register looks at the file: there and
// holding the lines, they are issued; otherwise they are marked as never
// written, and `issued` says so.
#pragma once

#include "io/Result.h"
#include "license/LicenseFields.h"
#include "register/IRegister.h"

#include <cstddef>
#include <cstdint>
#include <deque>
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

    // Records the entries added next as written to `outputPath` for
    // `customer`, in the same transaction and with the same time, user and
    // host as the write that Begin started.
    Result<void> Switch(std::string_view outputPath, std::string_view customer);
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
    // The same for the writes to one file of a batch (the path as given to
    // Begin or Switch).
    Result<void> Confirm(std::string_view outputPath);

    // The file could not be written: its entries are marked as never
    // written at once.
    Result<void> Abandon();
    Result<void> Abandon(std::string_view outputPath);

private:
    struct Write {
        std::string file; // absolute
        std::string customer;
        std::int64_t id = 0;
        bool settled = false;
    };

    Result<void> SetStates(const std::string* file, bool issued);
    Result<void> SetState(Write& write, bool issued);

    IRegister& m_register;
    std::unique_ptr<IRecording> m_recording;
    std::optional<std::int64_t> m_writeId; // the write that entries go to now
    WriteHeader m_header; // the first write's; the others share its time and writer
    std::vector<Write> m_writes;
    bool m_committed = false;
    RecordedEntries m_entries;
    // The SERVER and DAEMON lines written last to each file: the later
    // floating entries of a file share them, and are read with them.
    std::deque<std::pair<std::string, std::string>>
        m_serverLinesOfFile; // keeps its elements in place
    std::string* m_serverLines = nullptr; // those of the current file
    std::string m_text; // reused for reading each entry back
};

// This run's user: the login name of the effective user id.
std::string ThisUser();

// How the register names an output: "-" as it is, any other path made
// absolute (without following links).
std::string AbsoluteOutputPath(std::string_view path);
