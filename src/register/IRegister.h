// The register of issued licences as the commands and the window see it,
// whatever keeps it: recording in one transaction, the listing and its
// filters, finding a record and its equals, and the pending writes that a
// later run settles. A back end implements it in files of its own.
#pragma once

#include "io/Result.h"
#include "register/IssuedRecord.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One write of a file, shared by the records written in it.
struct WriteHeader {
    std::string file; // absolute path, or "-" for standard output
    std::string customer;
    std::string issuedAt; // IsoMoment
    std::string user;
    std::string host;
    std::string writer; // the writing process (see ProcessToken)
    RecordState state = RecordState::kPending;
};

struct NewRecord {
    RecordFields fields;
    std::string_view lines; // each ending in CR LF
    std::optional<std::int64_t> renews;
    // The renewals of `renews` that the user was shown before renewing it
    // again. Any other one was recorded meanwhile (another desk renewed the
    // same licence a moment before), and the record is refused.
    std::span<const std::int64_t> knownRenewals;
    // False where the link is taken over as it stands (an import).
    bool refuseRenewalsMeanwhile = true;
};

struct AddedRecord {
    std::int64_t id = 0;
    // False when the same lines were already recorded for the same file: the
    // existing record stands for them.
    bool isNew = true;
};

// Records added in one transaction: all of them are kept by Commit, none
// when the recording ends without it.
class IRecording {
public:
    virtual ~IRecording() = default;

    virtual Result<std::int64_t> AddWrite(const WriteHeader& header) = 0;
    // Records an entry of the write `writeId`. The same lines for the same
    // file are one record: an earlier record of them whose file never
    // appeared moves to this write; one that was issued stays as it is.
    virtual Result<AddedRecord> AddRecord(std::int64_t writeId, const NewRecord& record) = 0;
    virtual Result<void> Commit() = 0;
};

struct IssuedQuery {
    enum class Window {
        kAll,
        kExpiringWithin, // expiring from today to today + days
        kExpired, // expired before today
    };

    std::optional<std::string> customer; // each given filter must match exactly
    std::optional<std::string> feature;
    std::optional<std::string> hostId; // the host id, or the server's host id
    std::optional<std::chrono::sys_days> since; // issued on that day (UTC) or later
    Window window = Window::kAll;
    int days = 0;
    std::chrono::sys_days today {};
};

struct PendingWrite {
    std::int64_t id = 0;
    std::string file;
    std::string host;
    std::string writer;
};

class IRegister {
public:
    virtual ~IRegister() = default;

    // How messages name the register: its file, or its server.
    virtual const std::string& Name() const = 0;

    // Whether this register may be written; a register opened for reading
    // from a read-only file may not, and settles nothing.
    virtual bool IsWritable() const = 0;

    // The records that `query` selects, in order: by expiration (soonest
    // first) when it asks for a window of expiration, otherwise by id.
    // Records whose file never appeared are left out of both windows, as
    // are records that a later renewal replaced, permanent licences and
    // dates that name no day for certain.
    virtual Result<void> Query(
        const IssuedQuery& query, const std::function<void(const IssuedRecord&)>& each)
        = 0;

    virtual Result<std::optional<IssuedRecord>> Find(std::int64_t id) = 0;

    // The records whose fields are exactly `fields`, newest first.
    virtual Result<std::vector<IssuedRecord>> FindEqual(const RecordFields& fields) = 0;

    // Records that share the feature name, the host key or the expiration
    // day with `fields`: up to `limit` of each kind, the newest first.
    virtual Result<std::vector<IssuedRecord>> FindSimilar(
        const RecordFields& fields, std::size_t limit)
        = 0;

    // One write transaction; the register's other calls must wait until it
    // ends.
    virtual Result<std::unique_ptr<IRecording>> BeginRecording() = 0;

    // Changes a write's state when it is still `from`; false when it was not.
    virtual Result<bool> SetWriteState(std::int64_t writeId, RecordState from, RecordState to) = 0;

    virtual Result<std::vector<PendingWrite>> PendingWrites() = 0;

    // The lines of every record of the write.
    virtual Result<std::vector<std::string>> LinesOfWrite(std::int64_t writeId) = 0;
};
