// What the back ends share above their statements: the rules of recording
// (the same lines for the same file are one record; a renewal is refused
// when another program renewed the same record since the user looked), and
// the gathering of the records like an entry for `verify`. Each back end
// supplies the statements in its own dialect; the rules are written here,
// once.
#pragma once

#include "register/IRegister.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One write transaction of a register, as every back end records it.
class CRecording : public IRecording {
public:
    Result<std::int64_t> AddWrite(const WriteHeader& header) final;
    Result<AddedRecord> AddRecord(std::int64_t writeId, const NewRecord& record) final;
    Result<void> Commit() final;

protected:
    explicit CRecording(IRegister& owner)
        : m_owner(owner)
    {
    }

    // The record that already holds the same lines for the same file.
    struct SameRecord {
        std::int64_t id = 0;
        std::int64_t writeId = 0;
        bool issued = false; // its file is known to have appeared
    };

    // The back end's statements, each run inside the recording's
    // transaction. Their failures are the register's own words; the
    // recording names the register in them.
    virtual Result<std::int64_t> InsertWrite(const WriteHeader& header) = 0;
    // Whether a write other than `writeId` went to the same place: the same
    // file, or standard output for the same customer (what leaves through
    // standard output may go anywhere, so only the customer tells two such
    // writes apart).
    virtual Result<bool> FileWrittenBefore(
        const std::string& file, const std::string& customer, std::int64_t writeId)
        = 0;
    // A record of the same lines written to that place before.
    virtual Result<std::optional<SameRecord>> FindSame(std::int64_t digest, const std::string& file,
        const std::string& customer, const NewRecord& record)
        = 0;
    virtual Result<void> MoveRecord(std::int64_t recordId, std::int64_t writeId) = 0;
    // Whether record `id` exists, kept from other writers until the commit.
    virtual Result<bool> LockRecord(std::int64_t id) = 0;
    // The renewals of record `id` whose files were written (or are being).
    virtual Result<std::vector<std::int64_t>> RenewalsOf(std::int64_t id) = 0;
    // A new record's row; `expiresOn` and `hostKey` are the keys that the
    // listing and `verify` find it by.
    virtual Result<std::int64_t> InsertRecord(std::int64_t writeId, std::int64_t digest,
        const NewRecord& record, const std::optional<std::string>& expiresOn,
        const std::optional<std::string>& hostKey)
        = 0;
    // Removes the write `writeId` when it holds no record.
    virtual Result<void> DropWriteIfEmpty(std::int64_t writeId) = 0;
    virtual Result<void> CommitTransaction() = 0;
    // A failure to write this register, naming it.
    virtual Failure WriteFailure(Failure failure) const = 0;

private:
    // Keeps the first failure: a recording that failed commits nothing.
    template <class T> Result<T> Failed(Failure failure)
    {
        if (!m_failure)
            m_failure = WriteFailure(std::move(failure));
        return *m_failure;
    }
    Result<void> CheckRenewal(const NewRecord& record);
    struct Write;
    // The record already held for the same lines in the same place, moved
    // into this write when its own write was never confirmed.
    Result<std::optional<AddedRecord>> KeepSame(
        std::int64_t writeId, const Write& write, std::int64_t digest, const NewRecord& record);

    IRegister& m_owner;
    std::optional<Failure> m_failure;
    struct Write {
        std::string file;
        std::string customer;
        // Whether an earlier write went to the same place: only then can an
        // entry's lines have been recorded for it before. Otherwise only the
        // digests recorded in this write need a look.
        bool fileWrittenBefore = true;
        std::unordered_set<std::int64_t> digests;
    };
    std::unordered_map<std::int64_t, Write> m_writes;
    std::unordered_set<std::int64_t> m_added; // records new in this recording
};

// What links a record to others like it, for the nearest records of an
// entry that was not issued as it stands.
enum class SimilarKey { kFeature, kHost, kExpiry };

// The records that share the feature name, the host or the expiration day
// with `fields`, newest first, each once; `find` gives the newest `limit`
// records of one key.
Result<std::vector<IssuedRecord>> GatherSimilar(const RecordFields& fields,
    const std::function<Result<std::vector<IssuedRecord>>(
        SimilarKey key, const std::string& value)>& find);
