/*
 * CRecording runs one write transaction of a register: AddWrite inserts the write's row and notes
 * whether its place was written before, AddRecord either keeps a record that already holds the
 * same lines there (KeepSame) or checks a renewal and inserts a new row, and Commit drops writes
 * left empty before committing. The first failure is stored in m_failure, and every later call
 * returns it, so a recording that failed commits nothing. The statements themselves come from the
 * back end through the pure virtual methods. GatherSimilar merges the records found by feature,
 * host and expiration into one list.
 */
#include "register/BackEnd.h"

#include "text/Printable.h"

#include <algorithm>

Result<std::int64_t> CRecording::AddWrite(const WriteHeader& header)
{
    // Once a call has failed, each later call returns that same failure.
    if (m_failure)
        return *m_failure;
    const Result<std::int64_t> id = InsertWrite(header);
    // Failed stores the failure, naming the register, so the rest of the recording stops.
    if (!id)
        return Failed<std::int64_t>(id.failure());
    const Result<bool> before = FileWrittenBefore(header.file, header.customer, *id);
    if (!before)
        return Failed<std::int64_t>(before.failure());
    // The write starts with no digests; AddRecord fills the set as records arrive.
    m_writes.emplace(*id, Write { header.file, header.customer, *before, {} });
    return *id;
}

Result<AddedRecord> CRecording::AddRecord(std::int64_t writeId, const NewRecord& record)
{
    if (m_failure)
        return *m_failure;
    const auto write = m_writes.find(writeId);
    // Only writes added by this recording are in m_writes.
    if (write == m_writes.end())
        return Failed<AddedRecord>(Fail("a record was added to a write of another recording"));
    const std::int64_t digest = FieldsDigest(record.fields);

    // The same lines for the same place are one record.
    const bool seen = !write->second.digests.insert(digest).second;
    // The register is searched only when the place was written before or the digest repeats within
    // this write: two identical entries for a new file give a second call that finds the first
    // record.
    if (write->second.fileWrittenBefore || seen) {
        const Result<std::optional<AddedRecord>> same
            = KeepSame(writeId, write->second, digest, record);
        if (!same)
            return same.failure();
        // A record that is found is returned as not new, without a renewal check or an insert.
        if (*same)
            return **same;
    }

    if (record.renews) {
        if (auto checked = CheckRenewal(record); !checked)
            return Failed<AddedRecord>(checked.failure());
    }
    const RecordFields& fields = record.fields;
    // A record without a feature name or licence type is refused before any row is inserted.
    if (!FieldOf(fields, EntryField::kFeature) || !FieldOf(fields, EntryField::kType))
        return Failed<AddedRecord>(Fail("a record needs a feature name and a licence type"));
    const Result<std::int64_t> id
        = InsertRecord(writeId, digest, record, ExpiresOnOf(fields), HostKeyOf(fields));
    if (!id)
        return Failed<AddedRecord>(id.failure());
    // Kept so CheckRenewal does not count renewals made in this same recording as made by another
    // program.
    m_added.insert(*id);
    return AddedRecord { *id, true };
}

Result<std::optional<AddedRecord>> CRecording::KeepSame(
    std::int64_t writeId, const Write& write, std::int64_t digest, const NewRecord& record)
{
    const Result<std::optional<SameRecord>> same
        = FindSame(digest, write.file, write.customer, record);
    if (!same)
        return Failed<std::optional<AddedRecord>>(same.failure());
    if (!*same)
        return std::optional<AddedRecord>();
    // A record whose file never appeared is moved into this write; an issued one stays with its
    // own write.
    if (!(*same)->issued && (*same)->writeId != writeId) {
        if (auto moved = MoveRecord((*same)->id, writeId); !moved)
            return Failed<std::optional<AddedRecord>>(moved.failure());
    }
    return std::optional(AddedRecord { (*same)->id, false });
}

Result<void> CRecording::CheckRenewal(const NewRecord& record)
{
    const std::int64_t renewed = *record.renews;
    // The lock keeps another writer from renewing the record between this check and the commit.
    const Result<bool> exists = LockRecord(renewed);
    if (!exists)
        return exists.failure();
    if (!*exists)
        return Fail("there is no record " + std::to_string(renewed) + " to renew");
    // Without that request, the record's existence is enough.
    if (!record.refuseRenewalsMeanwhile)
        return {};

    const Result<std::vector<std::int64_t>> renewals = RenewalsOf(renewed);
    if (!renewals)
        return renewals.failure();
    // A renewal counts as made meanwhile when the user did not know of it and this recording did
    // not add it: known {7} with renewals {7, 9} refuses, naming record 9.
    const auto meanwhile = std::find_if(renewals->begin(), renewals->end(), [&](std::int64_t id) {
        return std::find(record.knownRenewals.begin(), record.knownRenewals.end(), id)
            == record.knownRenewals.end()
            && !m_added.count(id);
    });
    if (meanwhile == renewals->end())
        return {};
    std::string reason = "record " + std::to_string(renewed)
        + " was renewed a moment ago by record " + std::to_string(*meanwhile);
    // The other record's details are added only when Find succeeds and finds it.
    if (auto later = m_owner.Find(*meanwhile); later && *later) {
        const IssuedRecord& other = **later;
        reason += " (" + Printable(other.user) + " on " + Printable(other.host) + ", "
            + other.issuedAt + ")";
    }
    return Fail(reason + "; look at it with `pellam-cli issued show " + std::to_string(*meanwhile)
        + "` before renewing again");
}

Result<void> CRecording::Commit()
{
    if (m_failure)
        return *m_failure;
    // A write whose entries were all recorded before leaves no row behind.
    for (const auto& [id, write] : m_writes) {
        // Done before the commit so the drops belong to the same transaction; a failed drop stops
        // before anything is committed.
        if (auto dropped = DropWriteIfEmpty(id); !dropped)
            return Failed<void>(dropped.failure());
    }
    if (auto committed = CommitTransaction(); !committed)
        return Failed<void>(committed.failure());
    return {};
}

Result<std::vector<IssuedRecord>> GatherSimilar(const RecordFields& fields,
    const std::function<Result<std::vector<IssuedRecord>>(
        SimilarKey key, const std::string& value)>& find)
{
    std::vector<IssuedRecord> similar;
    std::unordered_set<std::int64_t> seen;
    // Keys without a value, such as an entry with no host key, are skipped.
    const std::pair<SimilarKey, std::optional<std::string>> keys[] = {
        { SimilarKey::kFeature, FieldOf(fields, EntryField::kFeature) },
        { SimilarKey::kHost, HostKeyOf(fields) },
        { SimilarKey::kExpiry, ExpiresOnOf(fields) },
    };
    for (const auto& [key, value] : keys) {
        if (!value)
            continue;
        Result<std::vector<IssuedRecord>> found = find(key, *value);
        if (!found)
            return found.failure();
        for (IssuedRecord& record : *found) {
            // A record found under two keys is kept once, as first found.
            if (seen.insert(record.id).second)
                similar.push_back(std::move(record));
        }
    }
    // Sorted by descending id.
    std::sort(similar.begin(), similar.end(),
        [](const IssuedRecord& a, const IssuedRecord& b) { return a.id > b.id; });
    return similar;
}
