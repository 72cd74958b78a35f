// The recorder that the command line and the window's Save call around
// writing a licence file.
#include "register/RegisterRecorder.h"

#include "check/LicenseChecker.h"
#include "register/PendingWrites.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace {

// The record's fields: the entry read back from its lines with the server
// lines it shares, or, when the lines cannot be read, the builder's fields.
RecordFields FieldsOfLines(std::string_view text, const LicenseFields& given)
{
    // Stays empty when the checker reports no entry for the text, as for lines it cannot read; the
    // builder's fields then stand. When it reports several, each overwrites the last, so the last
    // one is kept.
    std::optional<RecordFields> read;
    std::vector<Finding> findings;
    CheckLicenseText(text, std::chrono::sys_days(), findings,
        [&read](const LicenseEntry& entry) { read = RecordFieldsOf(FieldsOfEntry(entry)); });
    return read ? std::move(*read) : RecordFieldsOf(given);
}

bool StartsWithServerLine(std::string_view lines)
{
    // Only SERVER followed by a space or a tab counts, so a line beginning "SERVERS" does not
    // start a block of server lines.
    return lines.starts_with("SERVER ") || lines.starts_with("SERVER\t");
}

} // namespace

std::string ThisUser()
{
    // getpwuid gives null for an id with no account entry; the numeric id then names the user, as
    // "uid 1000".
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name)
        return entry->pw_name;
    return "uid " + std::to_string(::geteuid());
}

std::string AbsoluteOutputPath(std::string_view path)
{
    // Standard output has no path to make absolute.
    if (path == "-")
        return "-";
    std::error_code error;
    const std::filesystem::path absolute
        = std::filesystem::absolute(std::filesystem::path(path), error);
    // When absolute fails, the path is kept as given; lexically_normal drops "." and ".." without
    // touching the disk, so "out/../a.lic" run from /home/u gives /home/u/a.lic.
    return error ? std::string(path) : absolute.lexically_normal().string();
}

CRegisterRecorder::CRegisterRecorder(IRegister& reg)
    : m_register(reg)
{
}

CRegisterRecorder::~CRegisterRecorder() = default;

Result<void> CRegisterRecorder::Begin(std::string_view outputPath, std::string_view customer)
{
    const ProcessIdentity self = ThisProcess();
    WriteHeader header;
    header.file = AbsoluteOutputPath(outputPath);
    header.customer = customer;
    header.issuedAt = IsoMoment(std::chrono::system_clock::now());
    header.user = ThisUser();
    header.host = self.host;
    header.writer = self.token;
    header.state = RecordState::kPending;
    return Begin(header);
}

Result<void> CRegisterRecorder::Begin(const WriteHeader& header)
{
    // Every field is reset first, so one recorder can begin again after an earlier run; a
    // recording left open is dropped.
    m_recording.reset();
    m_writeId.reset();
    m_writes.clear();
    m_committed = false;
    m_entries = {};
    m_serverLinesOfFile.clear();
    m_serverLines = nullptr;
    Result<std::unique_ptr<IRecording>> recording = m_register.BeginRecording();
    if (!recording)
        return recording.failure();
    m_recording = std::move(*recording);
    // When the write cannot be added, the recording is dropped, so Add and RecordPending then
    // refuse with "no recording was begun".
    const Result<std::int64_t> write = m_recording->AddWrite(header);
    if (!write) {
        m_recording.reset();
        return write.failure();
    }
    m_header = header;
    m_writeId = *write;
    m_writes.push_back({ header.file, header.customer, *write });
    // The pointer stays valid across later emplace_back calls, because a deque does not move its
    // elements when it grows at the end.
    m_serverLinesOfFile.emplace_back(header.file, std::string());
    m_serverLines = &m_serverLinesOfFile.back().second;
    return {};
}

Result<void> CRegisterRecorder::Switch(std::string_view outputPath, std::string_view customer)
{
    if (!m_recording)
        return Fail("no recording was begun");
    const std::string file = AbsoluteOutputPath(outputPath);
    // A write is told by file and customer together: the same file for another customer gets a
    // write of its own, with the first write's time, user and host.
    const auto write = std::find_if(m_writes.begin(), m_writes.end(),
        [&](const Write& each) { return each.file == file && each.customer == customer; });
    if (write != m_writes.end()) {
        m_writeId = write->id;
    } else {
        WriteHeader header = m_header;
        header.file = file;
        header.customer = customer;
        const Result<std::int64_t> added = m_recording->AddWrite(header);
        if (!added)
            return added.failure();
        m_writeId = *added;
        m_writes.push_back({ file, std::string(customer), *added });
    }
    // Server lines are kept per file, not per write, so two customers' entries in one file share
    // them.
    auto lines = std::find_if(m_serverLinesOfFile.begin(), m_serverLinesOfFile.end(),
        [&](const auto& each) { return each.first == file; });
    if (lines == m_serverLinesOfFile.end()) {
        m_serverLinesOfFile.emplace_back(file, std::string());
        lines = std::prev(m_serverLinesOfFile.end());
    }
    m_serverLines = &lines->second;
    return {};
}

Result<std::int64_t> CRegisterRecorder::Add(
    const LicenseFields& fields, std::string_view exactLines, const RenewalLink* renewal)
{
    if (!m_recording)
        return Fail("no recording was begun");
    std::string_view text = exactLines;
    // The server lines run up to and including the newline before the first FEATURE, or over the
    // whole text when there is none; "SERVER h\r\nDAEMON d\r\nFEATURE ..." keeps its first two
    // lines.
    if (StartsWithServerLine(exactLines)) {
        const std::size_t feature = exactLines.find("\nFEATURE");
        m_serverLines->assign(
            exactLines.substr(0, feature == std::string_view::npos ? feature : feature + 1));
    } else if (fields.type == kFloating && !m_serverLines->empty()) {
        m_text.assign(*m_serverLines);
        m_text.append(exactLines);
        text = m_text;
    }
    NewRecord record;
    record.fields = FieldsOfLines(text, fields);
    record.lines = exactLines;
    if (renewal) {
        record.renews = renewal->renews;
        record.knownRenewals = renewal->knownRenewals;
    }
    const Result<AddedRecord> added = m_recording->AddRecord(*m_writeId, record);
    if (!added)
        return added.failure();
    // An entry whose lines were already recorded for that file counts as known, not added.
    ++(added->isNew ? m_entries.added : m_entries.known);
    return added->id;
}

Result<RecordedEntries> CRegisterRecorder::RecordPending()
{
    if (!m_recording)
        return Fail("no recording was begun");
    // The recording is dropped whether or not the commit worked, so a failed commit cannot be
    // retried; m_committed stays false and Confirm refuses.
    const Result<void> committed = m_recording->Commit();
    m_recording.reset();
    if (!committed)
        return committed.failure();
    m_committed = true;
    return m_entries;
}

Result<void> CRegisterRecorder::SetState(Write& write, bool issued)
{
    write.settled = true;
    if (!issued) {
        const Result<bool> changed
            = m_register.SetWriteState(write.id, RecordState::kPending, RecordState::kUnwritten);
        if (!changed)
            return changed.failure();
        return {};
    }
    const Result<bool> changed
        = m_register.SetWriteState(write.id, RecordState::kPending, RecordState::kIssued);
    if (!changed)
        return changed.failure();
    // False means the write was no longer pending.
    if (!*changed) {
        // A run that took this one for ended settled it already; the file
        // is in place now, so it was issued whatever it was judged.
        const Result<bool> settled
            = m_register.SetWriteState(write.id, RecordState::kUnwritten, RecordState::kIssued);
        if (!settled)
            return settled.failure();
    }
    return {};
}

// Settles the writes still pending: all of them, or those to `file`.
Result<void> CRegisterRecorder::SetStates(const std::string* file, bool issued)
{
    // Each write is tried even after one fails, and the first failure is the one returned;
    // SetState marks a write settled before it tries, so a failed write is not retried.
    Result<void> result;
    for (Write& write : m_writes) {
        if (write.settled || (file && write.file != *file))
            continue;
        if (Result<void> set = SetState(write, issued); !set && result)
            result = set;
    }
    return result;
}

Result<void> CRegisterRecorder::Confirm()
{
    if (!m_committed)
        return Fail("nothing was recorded to confirm");
    // Clearing m_committed makes a second Confirm or Abandon refuse or do nothing; the per-file
    // forms keep it, so the other files of a batch can still be settled.
    m_committed = false;
    return SetStates(nullptr, true);
}

Result<void> CRegisterRecorder::Confirm(std::string_view outputPath)
{
    if (!m_committed)
        return Fail("nothing was recorded to confirm");
    const std::string file = AbsoluteOutputPath(outputPath);
    return SetStates(&file, true);
}

Result<void> CRegisterRecorder::Abandon()
{
    m_recording.reset();
    // Before the commit nothing reached the register, so dropping the recording is all there is to
    // undo.
    if (!m_committed)
        return {};
    m_committed = false;
    return SetStates(nullptr, false);
}

Result<void> CRegisterRecorder::Abandon(std::string_view outputPath)
{
    if (!m_committed) {
        m_recording.reset();
        return {};
    }
    const std::string file = AbsoluteOutputPath(outputPath);
    return SetStates(&file, false);
}
