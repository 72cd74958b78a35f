// The register in one SQLite file on a local disk: WAL journal, NORMAL
// synchronisation, foreign keys on, every write in a BEGIN IMMEDIATE
// transaction, the schema brought up to date by the numbered migrations.
#pragma once

#include "register/IRegister.h"
#include "register/Sqlite.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

enum class RegisterAccess {
    // For listing and verifying: a missing register reads as an empty one
    // and no file is made; a read-only file is read.
    kRead,
    // For recording: a missing register is created (its folder 0700, the
    // file 0600); a read-only file is refused.
    kWrite,
};

struct RegisterOpenOptions {
    // How long a call waits for another program's lock before it fails.
    std::chrono::milliseconds busyTimeout { std::chrono::seconds(5) };
    // statfs's f_type of the file system that holds `path`; the program asks
    // the system when this is empty. Tests stand in for a network one here.
    std::function<Result<long>(const std::string& path)> fileSystemType;
};

class CSqliteRegister final : public IRegister {
public:
    // Opens the register at `path`. Refused, and left exactly as it was: a
    // directory or anything but a regular file, a file that is not an SQLite
    // database or is another program's, a register written by a newer
    // version, a file on a network file system, and for kWrite a read-only
    // file. Failures name the file and are bad input for kRead.
    static Result<std::unique_ptr<CSqliteRegister>> Open(
        const std::string& path, RegisterAccess access, const RegisterOpenOptions& options = {});

    ~CSqliteRegister() override;

    const std::string& Name() const override { return m_name; }
    bool IsWritable() const override { return m_writable; }
    Result<void> Query(
        const IssuedQuery& query, const std::function<void(const IssuedRecord&)>& each) override;
    Result<std::optional<IssuedRecord>> Find(std::int64_t id) override;
    Result<std::vector<IssuedRecord>> FindEqual(const RecordFields& fields) override;
    Result<std::vector<IssuedRecord>> FindSimilar(
        const RecordFields& fields, std::size_t limit) override;
    Result<std::unique_ptr<IRecording>> BeginRecording() override;
    Result<bool> SetWriteState(std::int64_t writeId, RecordState from, RecordState to) override;
    Result<std::vector<PendingWrite>> PendingWrites() override;
    Result<std::vector<std::string>> LinesOfWrite(std::int64_t writeId) override;

private:
    friend class CSqliteRecording;

    CSqliteRegister(std::string name, CSqliteDatabase db, bool writable);

    // A failure of this register: it names the file, and says whether the
    // register could not be read or not be written.
    Failure ReadFailure(Failure failure) const;
    Failure WriteFailure(Failure failure) const;

    Result<std::vector<IssuedRecord>> Records(CSqliteStatement& statement);
    Result<void> PrepareStatements();

    std::string m_name;
    CSqliteDatabase m_db;
    bool m_writable;
    bool m_recording = false;
    // Prepared once, run again and again.
    CSqliteStatement m_insertWrite, m_fileWrittenBefore, m_findSame, m_moveRecord, m_dropEmptyWrite,
        m_insertRecord, m_renewalsOf, m_recordExists, m_findById, m_findEqual, m_similarFeature,
        m_similarHost, m_similarExpiry;
};
