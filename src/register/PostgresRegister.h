// The register of a team on a PostgreSQL server: every desk records into
// one database, the server gives the ids, each recording is one
// transaction, and the schema is brought up to date by the same numbered
// migrations as a register file, under a lock that lets one program at a
// time do it.
#pragma once

#include "register/IRegister.h"
#include "register/Postgres.h"

#include <chrono>
#include <memory>
#include <string>

class CPostgresRegister final : public IRegister {
public:
    struct Options {
        // How long a statement waits for a lock another desk holds (the same
        // file being recorded, the same record being renewed) before it fails.
        std::chrono::milliseconds lockTimeout { std::chrono::seconds(5) };
    };

    // Connects to the register at `uri` (postgresql://...) and brings its
    // schema up to date. Refused, and left exactly as it was: a database of
    // a newer schema, and one whose schema holds another program's tables.
    // Failures name the server as user@host:port/dbname, never with the
    // password; a server that cannot be reached is bad input whatever the
    // use, other failures are bad input for reading.
    static Result<std::unique_ptr<CPostgresRegister>> Open(
        const std::string& uri, bool forWriting, const Options& options);

    ~CPostgresRegister() override;

    const std::string& Name() const override { return m_name; }
    // Whether a desk may write is the server's to say, statement by statement.
    bool IsWritable() const override { return true; }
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
    friend class CPostgresRecording;

    CPostgresRegister(std::string name, CPgConnection db, const Options& options);

    // The session's settings and prepared statements, again after a
    // reconnection.
    Result<void> StartSession();
    // Brings the schema up to the program's version, or refuses it.
    Result<void> Migrate();
    // Connects again when the server went away since the last call (it was
    // restarted, say); not in the middle of a transaction.
    Result<void> EnsureConnected(bool forWriting);

    // A failure of this register: it names the server, says whether it
    // could not be read or not be written, and is bad input when the server
    // could not be reached.
    Failure ReadFailure(Failure failure) const;
    Failure WriteFailure(Failure failure) const;

    Result<std::vector<IssuedRecord>> Records(const char* statement, const CPgParams& params);

    std::string m_name;
    CPgConnection m_db;
    Options m_options;
    bool m_recording = false;
    bool m_inTransaction = false; // a recording's, or a listing's
    int m_cursors = 0; // names the listings' cursors
};
