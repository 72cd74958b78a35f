// Importing licence files and `issued --json` exports into the register.
#include "cli/IssuedImport.h"

#include "entry/EntryFields.h"
#include "license/Finding.h"
#include "license/LineSyntax.h"
#include "register/LicenseFileEntries.h"
#include "register/PendingWrites.h"
#include "register/RegisterRecorder.h"
#include "text/Printable.h"

#include <simdjson.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

// Falls back to the current time when stat fails, so a licence file whose metadata cannot be read
// still gets an issuedAt rather than failing the import.
std::chrono::system_clock::time_point ModificationTime(const std::string& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return std::chrono::system_clock::now();
    // Whole seconds and the nanosecond part are added, then cast to the system clock's own tick;
    // on a coarser clock the cast drops the remainder.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec)
            + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// One of the type words exactly as `issued --json` writes them.
bool IsLicenseType(std::string_view word)
{
    // The comparison is exact and case-sensitive, so "Demo" or " demo" is refused.
    return std::find(kLicenseTypeWords.begin(), kLicenseTypeWords.end(), word)
        != kLicenseTypeWords.end();
}

// One line of an export, read into a record to be added.
struct ExportedRecord {
    // The export's own id: it serves only as a key in CExportImport's map and is replaced by the
    // register's id.
    std::int64_t id = 0;
    // An id in the export's numbering, mapped to the register's id only when the line is added.
    std::optional<std::int64_t> renews;
    WriteHeader header;
    RecordFields fields;
    std::string lines;
};

// The record's id and its texts: the lines, where and for whom they were
// written, when and by whom.
Result<void> ReadIdAndTexts(simdjson::dom::object object, ExportedRecord& record)
{
    // Any listed key that is absent or not a string fails with its name; an empty string passes
    // here.
    auto text = [&](const char* key, std::string& into) -> Result<void> {
        std::string_view value;
        if (object[key].get_string().get(value) != simdjson::SUCCESS)
            return FailInput(std::string("\"") + key + "\" is missing or not a text");
        into = value;
        return {};
    };
    std::int64_t id = 0;
    // A fractional value such as 1.5, or a string, fails get_int64; 0 and negatives are refused
    // too.
    if (object["id"].get_int64().get(id) != simdjson::SUCCESS || id < 1)
        return FailInput("\"id\" is missing or not a whole number above 0");
    record.id = id;
    // Keys are checked in this order, so when both "file" and "user" are missing the failure names
    // "file".
    for (auto [key, into] :
        { std::pair { "lines", &record.lines }, std::pair { "file", &record.header.file },
            std::pair { "customer", &record.header.customer },
            std::pair { "issuedAt", &record.header.issuedAt },
            std::pair { "user", &record.header.user },
            std::pair { "host", &record.header.host } }) {
        if (auto read = text(key, *into); !read)
            return read.failure();
    }
    // Only "lines" must be non-empty; file, customer, user and host may be empty strings.
    if (record.lines.empty())
        return FailInput("\"lines\" is empty");
    // issuedAt is part of the key that groups records into one write, so a malformed time is
    // refused here rather than producing a write of its own.
    if (!IsIsoMoment(record.header.issuedAt))
        return FailInput("\"issuedAt\" " + Quote(record.header.issuedAt)
            + " is not a UTC time such as 2026-12-28T10:15:30Z");
    return {};
}

// The record's state (issued when the export gives none) and the record it
// renews, if any.
Result<void> ReadStateAndRenews(simdjson::dom::object object, ExportedRecord& record)
{
    // The default is set first, so a "state" that is absent, or present but not a string, leaves
    // the record issued.
    record.header.state = RecordState::kIssued;
    std::string_view state;
    if (object["state"].get_string().get(state) == simdjson::SUCCESS) {
        const std::optional<RecordState> known = StateOfWord(state);
        if (!known)
            return FailInput("\"state\" " + Quote(state) + " is not a state of a record");
        // A write that was under way when the export was made cannot be
        // followed from here.
        record.header.state = *known == RecordState::kPending ? RecordState::kUnconfirmed : *known;
    }

    simdjson::dom::element renews;
    // An absent or null "renews" means no renewal; a string such as "3" fails get_int64 and is
    // refused.
    if (object["renews"].get(renews) == simdjson::SUCCESS && !renews.is_null()) {
        std::int64_t renewed = 0;
        if (renews.get_int64().get(renewed) != simdjson::SUCCESS)
            return FailInput("\"renews\" is not a record's id");
        record.renews = renewed;
    }
    return {};
}

// The entry's fields; the feature and a known licence type must be there.
Result<void> ReadFields(simdjson::dom::object object, RecordFields& fields)
{
    // Keys the export lacks are skipped, so those fields stay unset in the record.
    for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
        const std::string_view key = RecordFieldKey(EntryField(i));
        simdjson::dom::element value;
        if (object[key].get(value) != simdjson::SUCCESS)
            continue;
        // Only expiration may be null (a permanent licence, as AppendRecordJson writes it); null
        // for any other key falls through and fails as not a text.
        if (value.is_null() && EntryField(i) == EntryField::kExpiration)
            continue;
        std::string_view valueText;
        if (value.get_string().get(valueText) != simdjson::SUCCESS) {
            std::string reason = "\"";
            reason.append(key).append("\" is not a text");
            return FailInput(std::move(reason));
        }
        // Numbers are not accepted: "count": 10 fails as not a text, while "count": "10" is taken.
        fields[i] = std::string(valueText);
    }
    // Checked after the loop, so these failures come only when every present key was a string; an
    // empty "feature" counts as present.
    const std::optional<std::string>& type = FieldOf(fields, EntryField::kType);
    if (!FieldOf(fields, EntryField::kFeature))
        return FailInput("\"feature\" is missing");
    if (!type || !IsLicenseType(*type))
        return FailInput("\"type\" is missing or not demo, floating, node-locked or run-anywhere");
    return {};
}

// The three readers run in order and the first failure is returned as it is; AddLine adds the file
// and line.
Result<ExportedRecord> ReadExportedRecord(simdjson::dom::object object)
{
    ExportedRecord record;
    if (auto read = ReadIdAndTexts(object, record); !read)
        return read.failure();
    if (auto read = ReadStateAndRenews(object, record); !read)
        return read.failure();
    if (auto read = ReadFields(object, record.fields); !read)
        return read.failure();
    return record;
}

// Adds an export's records, line by line, in one recording: the export's
// ids are mapped to the register's own, and records that share a write
// share it here too.
class CExportImport {
public:
    // Every write this import adds carries this process's token as its writer, in place of
    // anything the export held.
    CExportImport(IRecording& recording, std::string_view name)
        : m_recording(recording)
        , m_name(name)
        , m_writer(ThisProcess().token)
    {
    }

    // Adds the record on the export's line `lineNumber`; a line that is no
    // record fails with its place.
    Result<void> AddLine(std::string_view line, std::size_t lineNumber)
    {
        simdjson::dom::object object;
        // The line is copied into a padded string because the view has no padding after it; the
        // reused parser's object is only valid until the next parse, and all reading of it
        // finishes within this call.
        if (const auto error = m_parser.parse(simdjson::padded_string(line)).get(object); error)
            return AtLine(lineNumber,
                FailInput(std::string("malformed JSON: ") + simdjson::error_message(error)));
        Result<ExportedRecord> read = ReadExportedRecord(object);
        if (!read)
            return AtLine(lineNumber, read.failure());
        ExportedRecord& exported = *read;
        // A repeated export id fails the whole import, even when both lines are identical.
        if (m_ids.count(exported.id))
            return AtLine(
                lineNumber, FailInput("record " + std::to_string(exported.id) + " comes twice"));

        NewRecord record;
        record.fields = std::move(exported.fields);
        record.lines = exported.lines;
        if (exported.renews) {
            const auto renewed = m_ids.find(*exported.renews);
            if (renewed == m_ids.end())
                return AtLine(lineNumber,
                    FailInput("record " + std::to_string(exported.id) + " renews record "
                        + std::to_string(*exported.renews)
                        + ", which does not come before it in the export"));
            record.renews = renewed->second;
        }
        // This failure comes from the register, not from the line, so it is returned without the
        // line's place.
        const Result<std::int64_t> write = WriteOf(exported.header);
        if (!write)
            return write.failure();
        // Links in the export are what they are: an earlier renewal of the
        // same record is no renewal made meanwhile.
        record.refuseRenewalsMeanwhile = false;
        // When the register already holds the record, isNew is false and it is counted as known;
        // its register id is still mapped so later renewals can link to it.
        const Result<AddedRecord> added = m_recording.AddRecord(*write, record);
        if (!added)
            return added.failure();
        m_ids.emplace(exported.id, added->id);
        ++(added->isNew ? m_imported.added : m_imported.known);
        return {};
    }

    const ImportedRecords& Imported() const { return m_imported; }

private:
    // Overrides whatever kind the reader's failure had, so every per-line failure reports as bad
    // input.
    Failure AtLine(std::size_t line, Failure failure) const
    {
        failure.file = std::string(m_name);
        failure.line = line;
        failure.kind = FailureKind::kBadInput;
        return failure;
    }

    // The write for `header`'s file, customer, time, user, host and state,
    // added on first use.
    Result<std::int64_t> WriteOf(WriteHeader& header)
    {
        // The writer is set before the lookup but is not part of the key, since it is the same for
        // every write of this import.
        header.writer = m_writer;
        const auto key = std::make_tuple(header.file, header.customer, header.issuedAt, header.user,
            header.host, int(header.state));
        // The first record with a given file, customer, time, user, host and state adds the write;
        // two lines agreeing on all six share one write id.
        auto write = m_writes.find(key);
        if (write == m_writes.end()) {
            const Result<std::int64_t> added = m_recording.AddWrite(header);
            if (!added)
                return added.failure();
            write = m_writes.emplace(key, *added).first;
        }
        return write->second;
    }

    IRecording& m_recording;
    // A view: the name passed in must outlive this object, as ImportIssuedExport's parameter does.
    std::string_view m_name;
    const std::string m_writer;
    // The export's ids, and the ids the same records have here.
    std::unordered_map<std::int64_t, std::int64_t> m_ids;
    // One write for the records that share a file, customer, time, user,
    // host and state.
    std::map<std::tuple<std::string, std::string, std::string, std::string, std::string, int>,
        std::int64_t>
        m_writes;
    simdjson::dom::parser m_parser;
    ImportedRecords m_imported;
};

} // namespace

// Skips a UTF-8 byte order mark, then tests the first byte that is not a space, tab, CR or LF;
// empty or all-blank text gives false and is read as a licence file.
bool LooksLikeJsonLines(std::string_view text)
{
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

Result<ImportedRecords> ImportLicenseFile(IRegister& reg, const std::string& path,
    std::string_view text, std::chrono::sys_days today, std::vector<Finding>& findings)
{
    std::vector<LicenseFileEntry> entries;
    // Only the findings this call appends are checked, so errors already in `findings` from other
    // files do not stop this one.
    const std::size_t before = findings.size();
    ReadLicenseFileEntries(text, today, findings,
        [&entries](const LicenseFileEntry& entry) { entries.push_back(entry); });
    // On any error it returns before the register is opened; warnings do not stop the import.
    if (std::any_of(findings.begin() + std::ptrdiff_t(before), findings.end(), IsError))
        return ImportedRecords {};

    const ProcessIdentity self = ThisProcess();
    WriteHeader header;
    // The file is stored as an absolute path; the customer is the stem, so "licences/acme.lic"
    // gives "acme".
    header.file = AbsoluteOutputPath(path);
    header.customer = std::filesystem::path(path).stem().string();
    header.issuedAt = IsoMoment(ModificationTime(path));
    header.user = ThisUser();
    header.host = self.host;
    header.writer = self.token;
    header.state = RecordState::kIssued;

    // One recording for the whole file: each failure below returns before Commit is called.
    Result<std::unique_ptr<IRecording>> recording = reg.BeginRecording();
    if (!recording)
        return recording.failure();
    // One write shared by every entry of the file; a file with no entries still adds and commits
    // this write with no records.
    const Result<std::int64_t> write = (*recording)->AddWrite(header);
    if (!write)
        return write.failure();
    ImportedRecords imported;
    for (const LicenseFileEntry& entry : entries) {
        NewRecord record;
        record.fields = entry.fields;
        record.lines = entry.lines;
        const Result<AddedRecord> added = (*recording)->AddRecord(*write, record);
        if (!added)
            return added.failure();
        // Entries the register already holds are counted as known rather than added.
        ++(added->isNew ? imported.added : imported.known);
    }
    if (auto committed = (*recording)->Commit(); !committed)
        return committed.failure();
    return imported;
}

Result<ImportedRecords> ImportIssuedExport(
    IRegister& reg, std::string_view name, std::string_view text)
{
    // A byte order mark is removed so the first line parses as an object.
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);
    Result<std::unique_ptr<IRecording>> recording = reg.BeginRecording();
    if (!recording)
        return recording.failure();
    CExportImport import(**recording, name);
    // Line numbers count every line, blank ones too, so reported places match the file.
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        // A final line without a newline is taken whole; a trailing newline ends the loop without
        // an extra empty line.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lines of spaces, tabs and CRs alone are skipped but still counted.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        // The first bad line fails the import before Commit, so none of the export's records are
        // committed.
        if (auto added = import.AddLine(line, lineNumber); !added)
            return added.failure();
    }
    if (auto committed = (*recording)->Commit(); !committed)
        return committed.failure();
    return import.Imported();
}
