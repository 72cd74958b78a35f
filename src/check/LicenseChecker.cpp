// The licence file checker and the same rules applied to one entry of `make`.
#include "check/LicenseChecker.h"

#include "check/FieldRules.h"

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
std::optional<chrono::year_month_day> CheckDateOf(
    EntryField field, std::string_view text, const Subject& subject, std::vector<Finding>& findings)
{
    const std::size_t first = findings.size();
    const auto date = CheckDate(field, text, findings);
    for (std::size_t i = first; i < findings.size(); ++i) {
        std::string named = subject(field);
        named += ' ';
        named += findings[i].text;
        findings[i].text = std::move(named);
    }
    return date;
}

template <class Subject>
void CheckFeatureValues(const FeatureValues& values, chrono::sys_days today, const Subject& subject,
    std::vector<Finding>& findings)
{
    if (values.floating && !IsCountAboveZero(values.count)) {
        Add(findings, Severity::kError, EntryField::kCount, subject,
            "is not a whole number above 0");
    }
    std::optional<chrono::year_month_day> expiration, start;
    if (values.expiration)
        expiration = CheckDateOf(EntryField::kExpiration, *values.expiration, subject, findings);
    if (values.start)
        start = CheckDateOf(EntryField::kStartDate, *values.start, subject, findings);
    if (expiration && chrono::sys_days(*expiration) < today)
        Add(findings, Severity::kWarning, EntryField::kExpiration, subject, "is already past");
    if (expiration && start && *expiration < *start) {
        Add(findings, Severity::kWarning, EntryField::kExpiration, subject,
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

// Names a field of a file line by its description and its text. `wordOf`
// gives a field's word and must outlive the subject.
template <class WordOf> auto FileSubject(const WordOf& wordOf)
{
    return [&wordOf](EntryField field) {
        std::string subject(FieldDescription(field));
        const LineWord word = wordOf(field);
        if (!word.text.empty()) {
            subject += ' ';
            subject += Quote(field == EntryField::kSharing
                    ? std::string_view(word.text.data() - 10, word.text.size() + 10)
                    : word.text);
        }
        return subject;
    };
}

class CFileChecker {
public:
    CFileChecker(std::string_view text, chrono::sys_days today, std::vector<Finding>& findings,
        const std::function<void(const LicenseEntry&)>& onEntry)
        : m_reader(text)
        , m_today(today)
        , m_findings(findings)
        , m_onEntry(onEntry)
    {
    }

    void Run()
    {
        LicenseLine line;
        for (;;) {
            std::size_t first = m_findings.size();
            if (!m_reader.Next(line, m_findings))
                break;
            const bool entryLine
                = line.kind != LineKind::kBlank && line.kind != LineKind::kComment;
            const bool directlyAfterServer = m_lastWasServer;
            if (entryLine)
                first += ResolvePending(&line);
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
            if (m_findings.size() - first > 1)
                std::stable_sort(m_findings.begin() + std::ptrdiff_t(first), m_findings.end(),
                    [](const Finding& a, const Finding& b) { return a.column < b.column; });
            if (entryLine)
                AfterEntryLine(line, first, directlyAfterServer);
        }
        ResolvePending(nullptr);
    }

private:
    // Entries are written as a SERVER line, a DAEMON line and the first
    // floating FEATURE line, one directly after the other (blank and comment
    // lines aside), once in a file. A licence server reads server lines in
    // any other order too, so another order is only suspicious; but the
    // entries of such a file would not give it back, so `read` refuses it.
    enum class Pending { kNone, kServer, kDaemon };

    // Judges the SERVER or DAEMON line that the last entry line left pending,
    // now that `next` (null at the end of the file) follows it. Returns how
    // many findings it put before those of `next`.
    std::size_t ResolvePending(const LicenseLine* next)
    {
        const Pending pending = m_pending;
        m_pending = Pending::kNone;
        const bool nextFloating = next && next->kind == LineKind::kFeature
            && (!next->readable || !next->feature.hasHostId);
        if (pending == Pending::kServer) {
            if (next && next->kind == LineKind::kDaemon)
                return 0;
            // A floating FEATURE line already has its error for the missing DAEMON line.
            if (nextFloating && m_daemonLine == 0)
                return 0;
            InsertPending("a SERVER line with no DAEMON line directly after it");
            return 1;
        }
        if (pending == Pending::kDaemon) {
            if (!nextFloating) {
                InsertPending(
                    "a DAEMON line with no floating FEATURE line (no HOSTID=) directly after it");
                return 1;
            }
            if (next->readable && next->feature.vendor.text != m_daemon.vendor.text) {
                // The entry's vendor name is written on the DAEMON line as well.
                const LineWord& vendor = next->feature.vendor;
                m_findings.push_back({ Severity::kWarning, next->number, vendor.column,
                    EntryField::kVendorName,
                    "the vendor name " + Quote(vendor.text) + " differs from "
                        + Quote(m_daemon.vendor.text) + " on the DAEMON line (line "
                        + std::to_string(m_pendingLine) + ')',
                    true });
            }
        }
        return 0;
    }

    void InsertPending(std::string text)
    {
        m_findings.insert(m_findings.begin() + std::ptrdiff_t(m_pendingAt),
            { Severity::kWarning, m_pendingLine, 1, std::nullopt, std::move(text), true });
    }

    // `first` is where the line's own findings begin.
    void AfterEntryLine(const LicenseLine& line, std::size_t first, bool directlyAfterServer)
    {
        const bool firstServer = line.kind == LineKind::kServer && m_serverLine == line.number;
        m_lastWasServer = firstServer;
        // A line with errors of its own is not judged by its place as well.
        const bool sound = line.readable
            && std::none_of(m_findings.begin() + std::ptrdiff_t(first), m_findings.end(), IsError);
        if (!sound)
            return;
        if (firstServer) {
            m_pending = Pending::kServer;
        } else if (line.kind == LineKind::kDaemon && directlyAfterServer) {
            m_pending = Pending::kDaemon;
        } else if (line.kind == LineKind::kDaemon) {
            m_findings.insert(m_findings.begin() + std::ptrdiff_t(first),
                { Severity::kWarning, line.number, 1, std::nullopt,
                    "a DAEMON line with no SERVER line directly before it", true });
        }
        m_pendingLine = line.number;
        m_pendingAt = first;
    }

    void OnServer(const LicenseLine& line)
    {
        if (m_serverLine != 0) {
            m_findings.push_back({ Severity::kError, line.number, 1, std::nullopt,
                "a second SERVER line; line " + std::to_string(m_serverLine)
                    + " holds the server of this file" });
            return;
        }
        m_serverLine = line.number;
        m_hasServer = line.readable;
        m_server = line.server;
        if (!line.readable)
            return;
        const ServerLine& server = line.server;
        auto wordOf = [&](EntryField field) {
            return field == EntryField::kPort ? server.port : LineWord();
        };
        const std::size_t first = m_findings.size();
        CheckPort(server.port.text, FileSubject(wordOf), m_findings);
        PlaceFindings(
            m_findings, first, line.number, [&](EntryField field) { return wordOf(field).column; });
    }

    void OnDaemon(const LicenseLine& line)
    {
        m_daemonLine = line.number;
        m_hasDaemon = line.readable;
        m_daemon = line.daemon;
        if (!line.readable)
            return;
        const std::size_t first = m_findings.size();
        const auto noWord = [](EntryField) { return LineWord(); };
        CheckDaemonPath(line.daemon.path.text, FileSubject(noWord), m_findings);
        PlaceFindings(
            m_findings, first, line.number, [&](EntryField) { return line.daemon.path.column; });
    }

    void OnFeature(const LicenseLine& line)
    {
        if (!line.readable)
            return;
        const FeatureLine& f = line.feature;
        const bool floating = !f.hasHostId;
        if (floating && m_serverLine == 0) {
            m_findings.push_back({ Severity::kError, line.number, 1, std::nullopt,
                "a floating FEATURE line (no HOSTID=) with no SERVER line before it" });
        } else if (floating && m_daemonLine == 0) {
            m_findings.push_back({ Severity::kError, line.number, 1, std::nullopt,
                "a floating FEATURE line (no HOSTID=) with no DAEMON line before it" });
        }

        FeatureValues values;
        values.floating = floating;
        values.count = f.count.text;
        values.expiration = f.expiration.text;
        if (f.hasStart)
            values.start = f.start.text;
        if (f.hasSharing)
            values.sharingValue = f.sharing.text;
        if (f.hasHostId)
            values.hostId = f.hostId.text;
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
            default:
                return LineWord { std::string_view(), 1 };
            }
        };
        const std::size_t first = m_findings.size();
        CheckFeatureValues(values, m_today, FileSubject(wordOf), m_findings);
        if (!floating)
            CheckFixedByHostId(f, FileSubject(wordOf));
        PlaceFindings(m_findings, first, line.number, [&](EntryField field) {
            return field == EntryField::kSharing ? f.sharing.column - 10 : wordOf(field).column;
        });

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

    // An entry with HOSTID= is written with 0 licences and no sharing text;
    // its entry keeps neither, so read could not give another one back.
    template <class Subject> void CheckFixedByHostId(const FeatureLine& f, const Subject& subject)
    {
        if (f.count.text != "0") {
            if (IsCountAboveZero(f.count.text))
                Add(m_findings, Severity::kWarning, EntryField::kCount, subject,
                    "is not 0, as on every entry with HOSTID= that this program writes");
            else
                Add(m_findings, Severity::kError, EntryField::kCount, subject,
                    "is neither 0 nor a whole number above 0");
            m_findings.back().lostByRead = true;
        }
        if (f.hasSharing) {
            Add(m_findings, Severity::kWarning, EntryField::kSharing, subject,
                "stands on an entry with HOSTID=; this program writes it only on floating "
                "entries");
            m_findings.back().lostByRead = true;
        }
    }

    CLicenseReader m_reader;
    chrono::sys_days m_today;
    std::vector<Finding>& m_findings;
    const std::function<void(const LicenseEntry&)>& m_onEntry;
    std::size_t m_serverLine = 0;
    std::size_t m_daemonLine = 0;
    bool m_hasServer = false;
    bool m_hasDaemon = false;
    ServerLine m_server;
    DaemonLine m_daemon;
    Pending m_pending = Pending::kNone;
    std::size_t m_pendingLine = 0; // the line of the pending SERVER or DAEMON line
    std::size_t m_pendingAt = 0; // where its findings begin
    bool m_lastWasServer = false; // the last entry line was the file's SERVER line
};

} // namespace

void CheckLicenseText(std::string_view text, chrono::sys_days today, std::vector<Finding>& findings,
    const std::function<void(const LicenseEntry&)>& onEntry)
{
    CFileChecker(text, today, findings, onEntry).Run();
}

LicenseFields FieldsOfEntry(const LicenseEntry& entry)
{
    const FeatureLine& f = *entry.feature;
    LicenseFields fields;
    fields.feature = f.feature.text;
    if (f.expiration.text != "1-jan-0")
        fields.expiration = f.expiration.text;
    if (!f.hasHostId)
        fields.type = kFloating;
    else if (f.hostId.text == "DEMO")
        fields.type = kDemo;
    else if (f.hostId.text == "ANY")
        fields.type = kRunAnywhere;
    else
        fields.type = kNodeLocked;
    if (fields.type == kNodeLocked)
        fields.hostId = f.hostId.text;
    fields.version = f.version.text;
    if (f.hasStart)
        fields.startDate = f.start.text;
    fields.vendorName = f.vendor.text;
    if (f.hasVendorInfo)
        fields.vendorInfo = f.vendorInfo.text;
    if (fields.type == kFloating) {
        fields.count = f.count.text;
        if (f.hasSharing)
            fields.sharing
                = std::string_view(f.sharing.text.data() - 10, f.sharing.text.size() + 10);
        if (entry.server) {
            fields.serverName = entry.server->name.text;
            fields.serverHostId = entry.server->hostId.text;
            fields.port = entry.server->port.text;
            fields.spxAddress = entry.server->spxAddress.text;
        }
        if (entry.daemon)
            fields.daemonPath = entry.daemon->path.text;
    }
    return fields;
}

void CheckEntryFields(const LicenseFields& fields, bool writesServerLines, chrono::sys_days today,
    const SubjectOf& subject, std::vector<Finding>& findings)
{
    const bool floating = fields.type == kFloating;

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
        { EntryField::kServerName, fields.serverName, floating && writesServerLines },
        { EntryField::kServerHostId, fields.serverHostId, floating && writesServerLines },
        { EntryField::kSpxAddress, fields.spxAddress, floating && writesServerLines },
        { EntryField::kHostId, fields.hostId, fields.type == kNodeLocked },
        { EntryField::kDaemonPath, fields.daemonPath, floating && writesServerLines },
    };
    // A licence server splits a line at runs of blanks: a field of two words
    // or more shifts the words after it, and an empty one (or one of blanks
    // alone) lets the next word take its place. Blanks around one word do no
    // harm.
    for (const Word& word : words) {
        if (!word.written)
            continue;
        const std::size_t count = CountWordsUpToTwo(word.text);
        if (count >= 2) {
            Add(findings, Severity::kError, word.field, subject,
                BlankFinding(word.field, word.text));
        } else if (count == 0 && word.field == EntryField::kVendorName) {
            Add(findings, Severity::kError, word.field, subject,
                EmptyFinding(word.field, fields.version));
        } else if (count == 0 && word.field == EntryField::kVersion) {
            Add(findings, Severity::kError, word.field, subject,
                EmptyFinding(word.field, fields.expiration.value_or("1-jan-0")));
        } else if (count == 0 && !word.text.empty()) {
            Add(findings, Severity::kError, word.field, subject,
                "holds only blanks; a licence server would not read it as a field");
        }
    }
    if (fields.vendorInfo.find('"') != std::string_view::npos)
        Add(findings, Severity::kError, EntryField::kVendorInfo, subject,
            "holds a double quote; a licence server would end the vendor string there");

    FeatureValues values;
    values.floating = floating;
    values.count = fields.count;
    values.expiration = fields.expiration;
    if (!fields.startDate.empty() && !EqualsIgnoringCase(fields.startDate, "today"))
        values.start = fields.startDate;
    CheckFeatureValues(values, today, subject, findings);

    if (floating && writesServerLines) {
        CheckPort(fields.port, subject, findings);
        CheckDaemonPath(fields.daemonPath, subject, findings);
    }
}

chrono::sys_days LocalToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return chrono::sys_days(chrono::year(local.tm_year + 1900)
        / chrono::month(unsigned(local.tm_mon + 1)) / chrono::day(unsigned(local.tm_mday)));
}
