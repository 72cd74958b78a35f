// The licence file checker and the same rules applied to one entry of `make`.
#include "check/LicenseChecker.h"

#include "entry/EntryFields.h"
#include "license/FieldRules.h"
#include "license/LineSyntax.h"
#include "text/AsciiCase.h"

#include <algorithm>
#include <ctime>
#include <optional>

namespace {

namespace chrono = std::chrono;

using SubjectOf = std::function<std::string(EntryField)>;

// A subject is anything that names a field for a finding: called with an
// EntryField, it gives a std::string. It is only called when a finding is
// made, so that a line without findings builds no texts.
template <class Subject>
void Add(std::vector<Finding>& findings, Severity severity, EntryField field,
    const Subject& subject, std::string_view predicate)
{
    std::string text = subject(field);
    text += ' ';
    text += predicate;
    findings.push_back({ severity, 0, 0, field, std::move(text) });
}

// Puts the subject in front of the texts of the findings from `first` on,
// which the field rules made without one.
template <class Subject>
void NameFindings(std::vector<Finding>& findings, std::size_t first, const Subject& subject)
{
    for (std::size_t i = first; i < findings.size(); ++i) {
        std::string named = subject(*findings[i].field);
        named += ' ';
        named += findings[i].text;
        findings[i].text = std::move(named);
    }
}

// The rules on the values of a FEATURE line, for a file and for `make` alike.
struct FeatureValues {
    bool floating = false;
    std::string_view count;
    std::optional<std::string_view> expiration; // absent for a permanent entry of `make`
    std::optional<std::string_view> start;
    std::optional<std::string_view> sharingValue; // the text after DUP_GROUP=
    std::optional<std::string_view> hostId;
};

// CheckDate's findings with the subject in front of their texts.
template <class Subject>
chrono::year_month_day CheckDateOf(
    EntryField field, std::string_view text, const Subject& subject, std::vector<Finding>& findings)
{
    const std::size_t first = findings.size();
    const auto date = CheckDate(field, text, findings);
    // Most dates have no findings to name.
    if (findings.size() != first)
        NameFindings(findings, first, subject);
    return date;
}

// `today` is compared with dates that CheckDate gave, which are real ones, so
// that the two compare as the days they name.
template <class Subject>
void CheckFeatureValues(const FeatureValues& values, chrono::year_month_day today,
    const Subject& subject, std::vector<Finding>& findings)
{
    // Most counts are numbers above 0, which need no finding's text.
    if (values.floating && ReadCount(values.count) != CountReading::kAboveZero) {
        if (const auto problem = CountFinding(values.count))
            Add(findings, Severity::kError, EntryField::kCount, subject, *problem);
    }
    // CheckDate's year_month_day{} where there is no date to compare.
    constexpr chrono::year_month_day none {};
    chrono::year_month_day expiration = none, start = none;
    if (values.expiration)
        expiration = CheckDateOf(EntryField::kExpiration, *values.expiration, subject, findings);
    if (values.start)
        start = CheckDateOf(EntryField::kStartDate, *values.start, subject, findings);
    if (expiration != none && expiration < today)
        Add(findings, Severity::kWarning, EntryField::kExpiration, subject, "is already past");
    if (expiration != none && start != none && expiration < start) {
        // The licence would never be valid on any day.
        Add(findings, Severity::kError, EntryField::kExpiration, subject,
            "is before the start date " + Quote(*values.start));
    }
    if (values.sharingValue && SharingChoiceOfValue(*values.sharingValue) < 0) {
        Add(findings, Severity::kError, EntryField::kSharing, subject,
            "is none of DUP_GROUP=U, DUP_GROUP=H, DUP_GROUP=UH and DUP_GROUP=SITE");
    }
    if (values.hostId && values.hostId->empty())
        Add(findings, Severity::kError, EntryField::kHostId, subject, "is empty");
}

template <class Subject>
void CheckPort(std::string_view port, const Subject& subject, std::vector<Finding>& findings)
{
    if (port.empty())
        Add(findings, Severity::kWarning, EntryField::kPort, subject, "is empty");
    else if (!IsPortNumber(port))
        Add(findings, Severity::kError, EntryField::kPort, subject,
            "is not a number from 1 to 65535");
}

template <class Subject>
void CheckDaemonPath(std::string_view path, const Subject& subject, std::vector<Finding>& findings)
{
    if (path.empty())
        Add(findings, Severity::kWarning, EntryField::kDaemonPath, subject, "is empty");
}

// Gives the findings appended since `first` the line and the column of the
// field each one names.
template <class ColumnOf>
void PlaceFindings(
    std::vector<Finding>& findings, std::size_t first, std::size_t line, const ColumnOf& columnOf)
{
    for (std::size_t i = first; i < findings.size(); ++i) {
        findings[i].line = line;
        findings[i].column = columnOf(*findings[i].field);
    }
}

// The sharing word of a FEATURE line with its DUP_GROUP= in front, as the
// builder takes it: `value` is the text after the prefix, within its line.
std::string_view SharingWord(std::string_view value)
{
    return std::string_view(
        value.data() - kSharingPrefix.size(), value.size() + kSharingPrefix.size());
}

// Names a field of a file line by its description and its text. `wordOf`
// gives a field's word and must outlive the subject.
template <class WordOf> auto FileSubject(const WordOf& wordOf)
{
    return [&wordOf](EntryField field) {
        std::string subject(FieldDescription(field));
        const LineWord word = wordOf(field);
        if (!word.text.empty()) {
            subject += ' ';
            subject += Quote(field == EntryField::kSharing ? SharingWord(word.text) : word.text);
        }
        return subject;
    };
}

// Points `word` at the same bytes of `to` as it did of `from`.
void Rebase(LineWord& word, std::string_view from, std::string_view to)
{
    if (word.text.data() == nullptr)
        return;
    word.text = to.substr(std::size_t(word.text.data() - from.data()), word.text.size());
}

} // namespace

// The checker of one file. Entries are written as a SERVER line, a DAEMON
// line and the first floating FEATURE line, one directly after the other
// (blank and comment lines aside), once in a file. A licence server reads
// server lines in any other order too, so another order is only suspicious;
// but the entries of such a file would not give it back, so `read` refuses
// it.
class CLicenseChecker::CFileChecker {
public:
    CFileChecker(chrono::sys_days today, FindingSink onFinding, EntrySink onEntry, std::size_t keep)
        : m_today(chrono::year_month_day(today))
        , m_onFinding(std::move(onFinding))
        , m_onEntry(std::move(onEntry))
        , m_keep(keep)
    {
    }

    void ReadLine(std::string_view text, LineEnd ending, bool plain)
    {
        m_lineFindings.clear();
        m_reader.Read(text, ending, plain, m_line, m_lineFindings);
        const LicenseLine& line = m_line;
        const bool entryLine = line.kind != LineKind::kBlank && line.kind != LineKind::kComment;
        const bool directlyAfterServer = m_lastWasServer;
        if (entryLine)
            ResolvePending(&line);
        switch (line.kind) {
        case LineKind::kServer:
            OnServer(line);
            break;
        case LineKind::kDaemon:
            OnDaemon(line);
            break;
        case LineKind::kFeature:
            OnFeature(line);
            break;
        default:
            break;
        }
        // The findings of one line in the order of their columns.
        if (m_lineFindings.size() > 1)
            std::stable_sort(m_lineFindings.begin(), m_lineFindings.end(),
                [](const Finding& a, const Finding& b) { return a.column < b.column; });
        if (entryLine)
            AfterEntryLine(line, directlyAfterServer);
        for (Finding& finding : m_lineFindings)
            Pass(std::move(finding));
    }

    void Finish()
    {
        ResolvePending(nullptr);
        Release();
    }

    const FindingCounts& Counts() const { return m_counts; }

    bool LastLineIsComment() const { return m_line.kind == LineKind::kComment && m_line.readable; }

    void SetLinesStay() { m_linesStay = true; }

    void SetEntriesOnly() { m_entriesOnly = true; }

private:
    enum class Pending { kNone, kServer, kDaemon };

    // Counts a finding and passes it on, or keeps it back while a pending
    // line may still get a finding before it; one over the kept number is
    // only counted.
    void Pass(Finding&& finding)
    {
        const bool error = IsError(finding);
        std::size_t& total = error ? m_counts.errors : m_counts.warnings;
        std::size_t& leftOut = error ? m_counts.errorsLeftOut : m_counts.warningsLeftOut;
        ++total;
        m_counts.lostByRead = m_counts.lostByRead || finding.lostByRead;
        if (total - leftOut > m_keep) {
            ++leftOut;
            return;
        }
        if (m_pending != Pending::kNone)
            m_held.push_back(std::move(finding));
        else
            m_onFinding(finding);
    }

    // Passes on the findings kept back.
    void Release()
    {
        for (const Finding& finding : m_held)
            m_onFinding(finding);
        m_held.clear();
    }

    // Judges the SERVER or DAEMON line that the last entry line left pending,
    // now that `next` (null at the end of the file) follows it.
    void ResolvePending(const LicenseLine* next)
    {
        const Pending pending = m_pending;
        if (pending == Pending::kNone)
            return;
        m_pending = Pending::kNone;
        const bool nextFloating = next && next->kind == LineKind::kFeature
            && (!next->readable || !next->feature.hasHostId);
        std::optional<std::string> warning;
        if (pending == Pending::kServer) {
            // A floating FEATURE line has its own error for the missing
            // DAEMON line.
            if (!(next && next->kind == LineKind::kDaemon) && !(nextFloating && m_daemonLine == 0))
                warning = "a SERVER line with no DAEMON line directly after it";
        } else if (!nextFloating) {
            warning = "a DAEMON line with no floating FEATURE line (no HOSTID=) directly after it";
        } else if (next->readable && next->feature.vendor.text != m_daemon.vendor.text) {
            // The entry's vendor name is written on the DAEMON line as well.
            const LineWord& vendor = next->feature.vendor;
            m_lineFindings.push_back(
                { Severity::kWarning, next->number, vendor.column, EntryField::kVendorName,
                    "the vendor name " + Quote(vendor.text) + " differs from "
                        + Quote(m_daemon.vendor.text) + " on the DAEMON line (line "
                        + std::to_string(m_pendingLine) + ')',
                    true });
        }
        if (warning) {
            // Before the pending line's own findings, which the held ones
            // begin with: its column is 1.
            std::vector<Finding> held = std::move(m_held);
            m_held.clear();
            Pass({ Severity::kWarning, m_pendingLine, 1, std::nullopt, std::move(*warning), true });
            for (Finding& finding : held)
                m_onFinding(finding);
        }
        Release();
    }

    void AfterEntryLine(const LicenseLine& line, bool directlyAfterServer)
    {
        const bool firstServer = line.kind == LineKind::kServer && m_serverLine == line.number;
        m_lastWasServer = firstServer;
        // A line with errors of its own is not judged by its place as well.
        const bool sound
            = line.readable && std::none_of(m_lineFindings.begin(), m_lineFindings.end(), IsError);
        if (!sound)
            return;
        if (firstServer) {
            m_pending = Pending::kServer;
        } else if (line.kind == LineKind::kDaemon && directlyAfterServer) {
            m_pending = Pending::kDaemon;
        } else if (line.kind == LineKind::kDaemon) {
            m_lineFindings.insert(m_lineFindings.begin(),
                { Severity::kWarning, line.number, 1, std::nullopt,
                    "a DAEMON line with no SERVER line directly before it", true });
        }
        m_pendingLine = line.number;
    }

    void OnServer(const LicenseLine& line)
    {
        if (m_serverLine != 0) {
            m_lineFindings.push_back({ Severity::kError, line.number, 1, std::nullopt,
                "a second SERVER line; line " + std::to_string(m_serverLine)
                    + " holds the server of this file" });
            return;
        }
        m_serverLine = line.number;
        m_hasServer = line.readable;
        m_server = line.server;
        if (!m_linesStay) {
            // The line's text goes with the next line: the server is kept in
            // a copy of its own.
            m_serverText = line.text;
            for (LineWord* word :
                { &m_server.name, &m_server.hostId, &m_server.spxAddress, &m_server.port })
                Rebase(*word, line.text, m_serverText);
        }
        if (!line.readable || m_entriesOnly)
            return;
        const ServerLine& server = line.server;
        auto wordOf = [&](EntryField field) {
            return field == EntryField::kPort ? server.port : LineWord();
        };
        const std::size_t first = m_lineFindings.size();
        CheckPort(server.port.text, FileSubject(wordOf), m_lineFindings);
        PlaceFindings(m_lineFindings, first, line.number,
            [&](EntryField field) { return wordOf(field).column; });
    }

    void OnDaemon(const LicenseLine& line)
    {
        m_daemonLine = line.number;
        m_hasDaemon = line.readable;
        m_daemon = line.daemon;
        if (!m_linesStay) {
            m_daemonText = line.text;
            for (LineWord* word : { &m_daemon.vendor, &m_daemon.path })
                Rebase(*word, line.text, m_daemonText);
        }
        if (!line.readable || m_entriesOnly)
            return;
        const std::size_t first = m_lineFindings.size();
        const auto noWord = [](EntryField) { return LineWord(); };
        CheckDaemonPath(line.daemon.path.text, FileSubject(noWord), m_lineFindings);
        PlaceFindings(m_lineFindings, first, line.number,
            [&](EntryField) { return line.daemon.path.column; });
    }

    void OnFeature(const LicenseLine& line)
    {
        if (!line.readable)
            return;
        const FeatureLine& f = line.feature;
        const bool floating = !f.hasHostId;
        if (floating && m_serverLine == 0) {
            m_lineFindings.push_back({ Severity::kError, line.number, 1, std::nullopt,
                "a floating FEATURE line (no HOSTID=) with no SERVER line before it" });
        } else if (floating && m_daemonLine == 0) {
            m_lineFindings.push_back({ Severity::kError, line.number, 1, std::nullopt,
                "a floating FEATURE line (no HOSTID=) with no DAEMON line before it" });
        }
        if (!m_entriesOnly)
            CheckFeatureLine(line);

        if (m_onEntry) {
            LicenseEntry entry;
            entry.line = line.number;
            entry.feature = &line.feature;
            if (floating) {
                entry.server = m_hasServer ? &m_server : nullptr;
                entry.daemon = m_hasDaemon ? &m_daemon : nullptr;
            }
            m_onEntry(entry);
        }
    }

    // The rules on the values of a readable FEATURE line.
    void CheckFeatureLine(const LicenseLine& line)
    {
        const FeatureLine& f = line.feature;
        const bool floating = !f.hasHostId;
        // Each member given its value at once, rather than the whole cleared
        // first and then written over.
        const auto when = [](bool has, std::string_view text) {
            return has ? std::optional<std::string_view>(text) : std::nullopt;
        };
        const FeatureValues values { .floating = floating,
            .count = f.count.text,
            .expiration = f.expiration.text,
            .start = when(f.hasStart, f.start.text),
            .sharingValue = when(f.hasSharing, f.sharing.text),
            .hostId = when(f.hasHostId, f.hostId.text) };
        auto wordOf = [&](EntryField field) {
            switch (field) {
            case EntryField::kCount:
                return f.count;
            case EntryField::kExpiration:
                return f.expiration;
            case EntryField::kStartDate:
                return f.start;
            case EntryField::kSharing:
                return f.sharing;
            case EntryField::kHostId:
                return f.hostId;
            case EntryField::kVendorName:
                return f.vendor;
            default:
                return LineWord { std::string_view(), 1 };
            }
        };
        const auto subject = FileSubject(wordOf);
        const std::size_t first = m_lineFindings.size();
        CheckFeatureValues(values, m_today, subject, m_lineFindings);
        if (!floating)
            CheckFixedByHostId(f, subject);
        if (f.vendor.text == kDefaultVendorName)
            Add(m_lineFindings, Severity::kWarning, EntryField::kVendorName, subject,
                UnknownVendorInFileFinding());
        PlaceFindings(m_lineFindings, first, line.number, [&](EntryField field) {
            return field == EntryField::kSharing ? f.sharing.column - kSharingPrefix.size()
                                                 : wordOf(field).column;
        });
    }

    // An entry with HOSTID= is written with 0 licences and no sharing text;
    // its entry keeps neither, so read could not give another one back.
    template <class Subject> void CheckFixedByHostId(const FeatureLine& f, const Subject& subject)
    {
        if (f.count.text != "0") {
            const CountReading count = ReadCount(f.count.text);
            if (count == CountReading::kAboveZero)
                Add(m_lineFindings, Severity::kWarning, EntryField::kCount, subject,
                    "is not 0, as on every entry with HOSTID= that this program writes");
            else if (count == CountReading::kTooLarge)
                Add(m_lineFindings, Severity::kError, EntryField::kCount, subject,
                    *CountFinding(f.count.text));
            else
                Add(m_lineFindings, Severity::kError, EntryField::kCount, subject,
                    "is neither 0 nor a whole number above 0");
            m_lineFindings.back().lostByRead = true;
        }
        if (f.hasSharing) {
            Add(m_lineFindings, Severity::kWarning, EntryField::kSharing, subject,
                "stands on an entry with HOSTID=; this program writes it only on floating "
                "entries");
            m_lineFindings.back().lostByRead = true;
        }
    }

    CLicenseReader m_reader;
    chrono::year_month_day m_today;
    FindingSink m_onFinding;
    EntrySink m_onEntry;
    std::size_t m_keep;
    FindingCounts m_counts;
    LicenseLine m_line;
    std::vector<Finding> m_lineFindings; // the line's own, reused from line to line
    std::vector<Finding> m_held; // kept back while a line is pending
    std::size_t m_serverLine = 0;
    std::size_t m_daemonLine = 0;
    bool m_hasServer = false;
    bool m_hasDaemon = false;
    bool m_linesStay = false; // the lines handed in stay valid after the check
    bool m_entriesOnly = false; // the rules on the fields' values are not applied
    std::string m_serverText, m_daemonText; // the lines m_server and m_daemon point into
    ServerLine m_server;
    DaemonLine m_daemon;
    Pending m_pending = Pending::kNone;
    std::size_t m_pendingLine = 0; // the line of the pending SERVER or DAEMON line
    bool m_lastWasServer = false; // the last entry line was the file's SERVER line
};

CLicenseChecker::CLicenseChecker(
    chrono::sys_days today, FindingSink onFinding, EntrySink onEntry, std::size_t keep)
    : m_checker(
        std::make_unique<CFileChecker>(today, std::move(onFinding), std::move(onEntry), keep))
{
}

CLicenseChecker::~CLicenseChecker() = default;

void CLicenseChecker::ReadLine(std::string_view text, LineEnd ending, bool plain)
{
    m_checker->ReadLine(text, ending, plain);
}

void CLicenseChecker::Finish()
{
    m_checker->Finish();
}

const FindingCounts& CLicenseChecker::Counts() const
{
    return m_checker->Counts();
}

bool CLicenseChecker::LastLineIsComment() const
{
    return m_checker->LastLineIsComment();
}

void CLicenseChecker::SetLinesStay()
{
    m_checker->SetLinesStay();
}

void CLicenseChecker::SetEntriesOnly()
{
    m_checker->SetEntriesOnly();
}

void CheckLicenseText(std::string_view text, chrono::sys_days today, std::vector<Finding>& findings,
    const std::function<void(const LicenseEntry&)>& onEntry)
{
    CLicenseChecker checker(
        today, [&findings](const Finding& finding) { findings.push_back(finding); }, onEntry);
    checker.SetLinesStay();
    const bool plain = HoldsOnlyPlainBytes(text);
    ForEachLine(text,
        [&](std::string_view line, LineEnd ending) { checker.ReadLine(line, ending, plain); });
    checker.Finish();
}

LicenseFields FieldsOfEntry(const LicenseEntry& entry)
{
    const FeatureLine& f = *entry.feature;
    LicenseType type = kNodeLocked;
    if (!f.hasHostId)
        type = kFloating;
    else if (f.hostId.text == kDemoHostId)
        type = kDemo;
    else if (f.hostId.text == kAnyHostId)
        type = kRunAnywhere;
    const bool floating = type == kFloating;
    const ServerLine* server = floating ? entry.server : nullptr;
    const auto serverText = [server](LineWord ServerLine::*word) {
        return server != nullptr ? (server->*word).text : std::string_view();
    };
    // Each member given its value at once, rather than the whole cleared
    // first and then written over.
    return LicenseFields { .feature = f.feature.text,
        .expiration = f.expiration.text != kPermanentDate
            ? std::optional<std::string_view>(f.expiration.text)
            : std::nullopt,
        .count = floating ? f.count.text : std::string_view(),
        .serverName = serverText(&ServerLine::name),
        .serverHostId = serverText(&ServerLine::hostId),
        .type = type,
        .hostId = type == kNodeLocked ? f.hostId.text : std::string_view(),
        .version = f.version.text,
        .startDate = f.hasStart ? f.start.text : std::string_view(),
        .sharing = floating && f.hasSharing ? SharingWord(f.sharing.text) : std::string_view(),
        .port = serverText(&ServerLine::port),
        .spxAddress = serverText(&ServerLine::spxAddress),
        .vendorName = f.vendor.text,
        .daemonPath
        = floating && entry.daemon != nullptr ? entry.daemon->path.text : std::string_view(),
        .vendorInfo = f.hasVendorInfo ? f.vendorInfo.text : std::string_view() };
}

void CheckEntryFields(const LicenseFields& fields, bool writesServerLines, chrono::sys_days today,
    const SubjectOf& subject, std::vector<Finding>& findings)
{
    const bool floating = fields.type == kFloating;
    const bool serverLines = floating && writesServerLines;

    // Free texts that stand as one word of a line.
    struct Word {
        EntryField field;
        std::string_view text;
        bool written;
    };
    const Word words[] = {
        { EntryField::kFeature, fields.feature, true },
        { EntryField::kVendorName, fields.vendorName, true },
        { EntryField::kVersion, fields.version, true },
        { EntryField::kServerName, fields.serverName, serverLines },
        { EntryField::kServerHostId, fields.serverHostId, serverLines },
        { EntryField::kSpxAddress, fields.spxAddress, serverLines },
        { EntryField::kHostId, fields.hostId, fields.type == kNodeLocked },
        { EntryField::kDaemonPath, fields.daemonPath, serverLines },
    };
    const std::size_t first = findings.size();
    for (const Word& word : words) {
        // One word of printable ASCII, as most are, meets every rule here.
        if (!word.written || IsPlainWord(word.text))
            continue;
        // An empty vendor name or version (or one of blanks alone) still
        // leaves its blanks, so that the next word takes its place.
        const bool leavesBlanks
            = word.field == EntryField::kVendorName || word.field == EntryField::kVersion;
        if (!leavesBlanks || CountWordsUpToTwo(word.text) > 0) {
            CheckWordText(word.field, word.text, findings);
            continue;
        }
        const std::string_view next = word.field == EntryField::kVendorName
            ? fields.version
            : fields.expiration.value_or(kPermanentDate);
        findings.push_back({ Severity::kError, 0, 0, word.field, EmptyFinding(word.field, next) });
    }
    CheckVendorStringText(fields.vendorInfo, findings);
    if (findings.size() != first)
        NameFindings(findings, first, subject);

    FeatureValues values;
    values.floating = floating;
    values.count = fields.count;
    values.expiration = fields.expiration;
    if (!fields.startDate.empty() && !EqualsIgnoringCase(fields.startDate, "today"))
        values.start = fields.startDate;
    CheckFeatureValues(values, chrono::year_month_day(today), subject, findings);

    if (serverLines) {
        CheckPort(fields.port, subject, findings);
        CheckDaemonPath(fields.daemonPath, subject, findings);
    }
    if (fields.vendorName == kDefaultVendorName) {
        findings.push_back({ Severity::kWarning, 0, 0, EntryField::kVendorName,
            std::string(UnknownVendorFinding()) });
    }
}

std::string_view FieldKey(EntryField field)
{
    return EntryFieldRowOf(field).key;
}

chrono::sys_days LocalToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return chrono::sys_days(chrono::year(local.tm_year + 1900)
        / chrono::month(unsigned(local.tm_mon + 1)) / chrono::day(unsigned(local.tm_mday)));
}
