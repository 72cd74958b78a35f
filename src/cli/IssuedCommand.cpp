// The issued command: the listing with its filters in three forms, one
// record in full, and the imports.
#include "cli/IssuedCommand.h"

#include "cli/Cli.h"
#include "cli/CommandInput.h"
#include "cli/FindingsOutput.h"
#include "cli/IssuedImport.h"
#include "cli/IssuedOutput.h"
#include "io/ExitStatus.h"
#include "register/RegisterLocation.h"
#include "text/Printable.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <deque>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Holds the subcommand handles and the values CLI11 binds to their options; parsing fills it and
// List, Show or Import reads it, with an empty string meaning the option was not given.
struct IssuedOptions {
    CLI::App* issued = nullptr;
    CLI::App* show = nullptr;
    CLI::App* import = nullptr;
    std::string customer, feature, hostId, since, expiringWithin, showId;
    bool expired = false, json = false, csv = false;
    std::vector<std::string> importFiles;

    int List(std::ostream& out, std::ostream& err, std::chrono::sys_days today) const;
    int Show(std::ostream& out, std::ostream& err) const;
    int Import(
        std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const;

private:
    // The listing's filters, or nothing when one of them was said on `err`
    // to be wrong.
    std::optional<IssuedQuery> Query(std::ostream& err, std::chrono::sys_days today) const;
    int WriteListing(
        IRegister& reg, const IssuedQuery& query, std::ostream& out, std::ostream& err) const;
    // The exit status of importing one file: 0 when it was imported.
    // Imports one file; the line that says what it added goes to `out`.
    int ImportOne(IRegister& reg, const std::string& path, std::istream& in, std::string& out,
        std::ostream& err, std::chrono::sys_days today) const;
};

namespace {

// Opens the register, saying why on `err` when it cannot be.
std::unique_ptr<IRegister> OpenOrSay(
    RegisterAccess access, std::ostream& err, int& status, std::string_view consequence = {})
{
    Result<std::string> location = RegisterLocation();
    // A failure to find the register's location is carried into the same result as a failure to
    // open it, so one path reports both.
    Result<std::unique_ptr<IRegister>> opened = location
        ? OpenRegister(*location, access)
        : Result<std::unique_ptr<IRegister>>(location.failure());
    if (opened)
        return std::move(*opened);
    Failure failure = opened.failure();
    // When only reading, every failure to open the register is reported with the exit status of
    // bad input; opening for writing keeps the failure's own kind.
    if (access == RegisterAccess::kRead)
        failure.kind = FailureKind::kBadInput;
    err << "pellam-cli: " << FailureText(failure) << consequence << '\n';
    status = ExitStatusOf(failure);
    return nullptr;
}

std::optional<std::int64_t> ReadWholeNumber(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Accepts only a whole string of digits with an optional minus: "12" gives 12, while "12d", "
    // 12", "+5", an empty text or a value beyond 64 bits give nothing.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A day given as 2026-12-28 or as 28-dec-2026.
std::optional<std::chrono::sys_days> ReadDay(std::string_view text)
{
    // The ISO form is tried first; only text it refuses is read as the other form.
    if (std::optional<std::chrono::sys_days> iso = ReadIsoDay(text))
        return iso;
    return ExpirationDay(text);
}

std::string RecordSummary(const IssuedRecord& record)
{
    const std::optional<std::string>& expiration = FieldOf(record.fields, EntryField::kExpiration);
    // Takes the feature as always present in a record; the issue time is cut to its first ten
    // characters, and an absent expiration reads "never".
    return "record " + std::to_string(record.id) + ", "
        + Quote(*FieldOf(record.fields, EntryField::kFeature)) + " for " + Quote(record.customer)
        + ", issued " + record.issuedAt.substr(0, 10) + ", expires "
        + (expiration ? Printable(*expiration) : std::string("never"));
}

// Looks records up for `issued show`; the first failure to read the register
// is said on `err` and leaves its exit status in `status`.
struct RecordLookup {
    IRegister& reg;
    std::ostream& err;
    int status = kExitOk;

    // Tells the two empty results apart by `status`: a failure to read the register prints its
    // message and sets bad input, while a record that does not exist leaves the status untouched.
    std::optional<IssuedRecord> Find(std::int64_t id)
    {
        Result<std::optional<IssuedRecord>> found = reg.Find(id);
        if (!found) {
            err << "pellam-cli: " << FailureText(found.failure()) << '\n';
            status = kExitBadInput;
            return std::nullopt;
        }
        return std::move(*found);
    }
};

// One "  caption       value" line of `issued show`.
void AppendShowLine(std::string& text, std::string_view caption, std::string_view value)
{
    text += "  ";
    text += caption;
    // Pads every value to start at the same column: "state" (5 characters) gets 9 spaces, and a
    // caption of 13 characters or more still gets at least one.
    text.append(14 - std::min<std::size_t>(caption.size(), 13), ' ');
    text += value;
    text += '\n';
}

// The heading, the record's state and origin, and each field it holds.
void AppendRecordFields(std::string& text, const IssuedRecord& record)
{
    text += "Record " + std::to_string(record.id) + '\n';
    AppendShowLine(text, "state",
        std::string(StateWord(record.state))
            + (record.state == RecordState::kIssued ? ""
                                                    : ": " + std::string(StateNote(record.state))));
    AppendShowLine(text, "issued",
        record.issuedAt + " by " + Printable(record.user) + " on " + Printable(record.host));
    AppendShowLine(text, "customer", Quote(record.customer));
    AppendShowLine(text, "file", Printable(record.file));
    // Walks every field by its index; absent fields are left out, except the expiration, whose
    // absence means a permanent licence.
    for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
        const EntryField field = EntryField(i);
        const std::optional<std::string>& value = record.fields[i];
        if (value)
            AppendShowLine(text, RecordFieldKey(field), Quote(*value));
        else if (field == EntryField::kExpiration)
            AppendShowLine(text, RecordFieldKey(field), "permanent");
    }
}

// The record's exact lines, indented, each without its line end.
void AppendRecordLines(std::string& text, std::string_view lines)
{
    text += "Lines:\n";
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        std::string_view one = lines.substr(0, end);
        // A trailing carriage return is dropped so that lines ending in CRLF print like lines
        // ending in LF.
        if (!one.empty() && one.back() == '\r')
            one.remove_suffix(1);
        text += "  ";
        AppendPrintable(text, one);
        text += '\n';
        // A last line without a line end consumes the rest of the text, and a final line end
        // leaves nothing, so no empty line is printed after it.
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
}

// The records `record` renews, oldest first, up to the first one; a loop in
// the chain ends it. False when the register could not be read.
bool FindEarlier(const IssuedRecord& record, RecordLookup& lookup, std::set<std::int64_t>& seen,
    std::vector<IssuedRecord>& earlier)
{
    // Follows `renews` backward until a record renews nothing, an id is missing, or an id comes
    // round again (the set insert fails). E.g. 7 renews 5, which renews 2, collects 5 then 2, and
    // the reverse below gives 2, 5.
    for (std::optional<std::int64_t> back = record.renews; back && seen.insert(*back).second;) {
        std::optional<IssuedRecord> older = lookup.Find(*back);
        if (lookup.status != kExitOk)
            return false;
        if (!older)
            break;
        back = older->renews;
        earlier.push_back(std::move(*older));
    }
    std::reverse(earlier.begin(), earlier.end());
    return true;
}

// Every renewal after `record`, however many steps away, in the order of
// their ids. False when the register could not be read.
bool FindLater(const IssuedRecord& record, RecordLookup& lookup, std::set<std::int64_t>& seen,
    std::vector<IssuedRecord>& after)
{
    // Walks `renewedBy` breadth first, so renewals of renewals are found too; `seen` is shared
    // with FindEarlier, so no record is listed twice and a loop ends the walk.
    std::deque<std::int64_t> later(record.renewedBy.begin(), record.renewedBy.end());
    while (!later.empty()) {
        const std::int64_t next = later.front();
        later.pop_front();
        if (!seen.insert(next).second)
            continue;
        std::optional<IssuedRecord> newer = lookup.Find(next);
        if (lookup.status != kExitOk)
            return false;
        if (!newer)
            continue;
        later.insert(later.end(), newer->renewedBy.begin(), newer->renewedBy.end());
        after.push_back(std::move(*newer));
    }
    // Breadth-first order depends on the branching, so ids give a stable order instead.
    std::sort(after.begin(), after.end(),
        [](const IssuedRecord& a, const IssuedRecord& b) { return a.id < b.id; });
    return true;
}

// The chain: the records it renews, back to the first, then itself, then
// every renewal after it (a record renewed twice shows both). False when the
// register could not be read.
bool AppendRenewalChain(std::string& text, const IssuedRecord& record, RecordLookup& lookup)
{
    // The set starts with the record itself, so a chain that loops back to it never lists it as
    // its own renewal.
    std::set<std::int64_t> seen { record.id };
    std::vector<IssuedRecord> earlier;
    if (!FindEarlier(record, lookup, seen, earlier))
        return false;
    text += "Renewals, oldest first:\n";
    for (const IssuedRecord& older : earlier)
        text += "    " + RecordSummary(older) + '\n';
    text += "  * " + RecordSummary(record) + " (this record)\n";
    std::vector<IssuedRecord> after;
    if (!FindLater(record, lookup, seen, after))
        return false;
    for (const IssuedRecord& newer : after)
        text += "    " + RecordSummary(newer) + ", renews record "
            + std::to_string(newer.renews.value_or(0)) + '\n';
    return true;
}

// The error lines of a licence file that is refused, one a finding.
std::string ErrorLines(std::string_view name, const std::vector<Finding>& findings)
{
    std::string report;
    for (const Finding& finding : findings) {
        // Warnings are left out; only the errors explain a refusal.
        if (IsError(finding))
            AppendFindingLine(report, name, finding);
    }
    return report;
}

} // namespace

CIssuedCommand::CIssuedCommand(CLI::App& app)
    : m_options(std::make_unique<IssuedOptions>())
{
    IssuedOptions& o = *m_options;
    // Each subcommand is created on the app passed in, and its options write straight into the
    // fields of `m_options`.
    o.issued = app.add_subcommand("issued",
        "List the licences the register holds: one row a record; exit 0, 2 the register cannot "
        "be read");
    o.issued->add_option("--customer", o.customer, "Only this customer's records")
        ->type_name("NAME");
    o.issued->add_option("--feature", o.feature, "Only records of this feature")->type_name("NAME");
    o.issued->add_option("--hostid", o.hostId, "Only records for this host id or server host id")
        ->type_name("ID");
    o.issued
        ->add_option("--since", o.since,
            "Only records issued on this day (UTC) or later: 2026-12-28 or 28-dec-2026")
        ->type_name("DATE");
    CLI::Option* within = o.issued->add_option("--expiring-within", o.expiringWithin,
        "Only licences that expire from today to DAYS days from now, soonest first");
    within->type_name("DAYS");
    CLI::Option* expired
        = o.issued->add_flag("--expired", o.expired, "Only licences that expired before today");
    // CLI11 refuses a command line that gives both windows, as it does for --json with --csv
    // below.
    within->excludes(expired);
    CLI::Option* json
        = o.issued->add_flag("--json", o.json, "Print JSON Lines, every field of each record");
    CLI::Option* csv
        = o.issued->add_flag("--csv", o.csv, "Print CSV with a header row, for a spreadsheet");
    json->excludes(csv);
    // Allows the plain listing or at most one of show and import.
    o.issued->require_subcommand(0, 1);

    o.show = o.issued->add_subcommand(
        "show", "Show one record: every field, the exact lines and its chain of renewals");
    // The id is taken as text and checked by Show, so a bad id gets this program's own message and
    // exit status.
    o.show->add_option("ID", o.showId, "The record's id, as the listing shows it")->required();

    o.import = o.issued->add_subcommand("import",
        "Record licence files issued before the register existed, or take over an `issued "
        "--json` export");
    o.import
        ->add_option("FILE", o.importFiles,
            "Licence files (the customer is the file's name, the time its modification "
            "time), or JSON Lines exports (- for standard input)")
        ->required();
}

CIssuedCommand::~CIssuedCommand() = default;

bool CIssuedCommand::Parsed() const
{
    return m_options->issued->parsed();
}

int CIssuedCommand::Run(
    std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today)
{
    // Show and import are checked first; `issued` with neither subcommand lists.
    if (m_options->show->parsed())
        return m_options->Show(out, err);
    if (m_options->import->parsed())
        return m_options->Import(in, out, err, today);
    return m_options->List(out, err, today);
}

int IssuedOptions::List(std::ostream& out, std::ostream& err, std::chrono::sys_days today) const
{
    // The filters are checked before the register is opened, so a bad filter never touches it.
    const std::optional<IssuedQuery> query = Query(err, today);
    if (!query)
        return kExitBadInput;
    int status = kExitOk;
    const std::unique_ptr<IRegister> reg = OpenOrSay(RegisterAccess::kRead, err, status);
    if (!reg)
        return status;
    return WriteListing(*reg, *query, out, err);
}

std::optional<IssuedQuery> IssuedOptions::Query(
    std::ostream& err, std::chrono::sys_days today) const
{
    IssuedQuery query;
    // Today is the reference for both windows and for the rows the CSV and the table print.
    query.today = today;
    if (!customer.empty())
        query.customer = customer;
    if (!feature.empty())
        query.feature = feature;
    if (!hostId.empty())
        query.hostId = hostId;
    if (!since.empty()) {
        query.since = ReadDay(since);
        if (!query.since) {
            err << "pellam-cli: --since " << Quote(since)
                << " is no day; give it as 2026-12-28 or 28-dec-2026\n";
            return std::nullopt;
        }
    }
    if (!expiringWithin.empty()) {
        const std::optional<std::int64_t> days = ReadWholeNumber(expiringWithin);
        // Allows 0 to 100000 days, e.g. "30" for the next thirty days; "-1", "100001" and "3.5"
        // are refused, and every accepted value fits an int.
        if (!days || *days < 0 || *days > 100000) {
            err << "pellam-cli: --expiring-within " << Quote(expiringWithin)
                << " is not a number of days from 0 to 100000\n";
            return std::nullopt;
        }
        query.window = IssuedQuery::Window::kExpiringWithin;
        query.days = int(*days);
    } else if (expired) {
        query.window = IssuedQuery::Window::kExpired;
    }
    return query;
}

int IssuedOptions::WriteListing(
    IRegister& reg, const IssuedQuery& query, std::ostream& out, std::ostream& err) const
{
    // JSON and CSV go out in large pieces as the records come; the table
    // needs every row for its widths.
    COutputBuffer output(out);
    std::string& text = output.Text();
    CIssuedTable table;
    // The header row is written before the query, so a CSV with no matching record still has its
    // header.
    if (csv)
        AppendRecordCsvHeader(text);
    const Result<void> listed = reg.Query(query, [&](const IssuedRecord& record) {
        if (json)
            AppendRecordJson(text, record);
        else if (csv)
            AppendRecordCsv(text, record, query.today);
        else
            table.Add(record, query.today);
        // JSON and CSV text is written in blocks during the query; in table mode nothing is added
        // to `text`, so this never writes.
        output.WriteIfFull();
    });
    if (!listed) {
        // What was gathered is still written; a failure of that write is ignored, because the
        // register's failure is the one reported.
        static_cast<void>(output.Flush());
        err << "pellam-cli: " << FailureText(listed.failure()) << '\n';
        return kExitBadInput;
    }
    if (!json && !csv)
        text = table.IsEmpty() ? std::string("No record matches.\n") : table.Text();
    if (Result<void> written = output.Flush(); !written)
        return ReportFailure(err, written.failure());
    return kExitOk;
}

int IssuedOptions::Show(std::ostream& out, std::ostream& err) const
{
    const std::optional<std::int64_t> id = ReadWholeNumber(showId);
    // The id must be a whole number of at least 1; "0" or "abc" is refused before the register is
    // opened.
    if (!id || *id < 1) {
        err << "pellam-cli: issued show: " << Quote(showId) << " is not a record's id\n";
        return kExitBadInput;
    }
    int status = kExitOk;
    const std::unique_ptr<IRegister> reg = OpenOrSay(RegisterAccess::kRead, err, status);
    if (!reg)
        return status;
    RecordLookup lookup { *reg, err };
    const std::optional<IssuedRecord> record = lookup.Find(*id);
    // A failure to read the register has already been said by the lookup.
    if (lookup.status != kExitOk)
        return lookup.status;
    if (!record) {
        err << "pellam-cli: the register holds no record " << *id << '\n';
        // A record that does not exist gets a different exit status from a register that cannot be
        // read.
        return kExitFailed;
    }

    COutputBuffer output(out);
    std::string& text = output.Text();
    AppendRecordFields(text, *record);
    AppendRecordLines(text, record->lines);
    // The chain is printed only for a record that renews another or was renewed.
    if (record->renews || !record->renewedBy.empty()) {
        if (!AppendRenewalChain(text, *record, lookup))
            return lookup.status;
    }
    if (Result<void> written = output.Flush(); !written)
        return ReportFailure(err, written.failure());
    return kExitOk;
}

int IssuedOptions::Import(
    std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const
{
    int status = kExitOk;
    const std::unique_ptr<IRegister> reg
        = OpenOrSay(RegisterAccess::kWrite, err, status, "; nothing was imported");
    if (!reg)
        return status;
    COutputBuffer output(out);
    for (const std::string& path : importFiles) {
        // Every file is tried even after one fails, and the highest status of all of them is
        // returned.
        status = std::max(status, ImportOne(*reg, path, in, output.Text(), err, today));
        output.WriteIfFull();
    }
    if (Result<void> written = output.Flush(); !written)
        return ReportFailure(err, written.failure());
    return status;
}

int IssuedOptions::ImportOne(IRegister& reg, const std::string& path, std::istream& in,
    std::string& out, std::ostream& err, std::chrono::sys_days today) const
{
    const std::optional<CInputText> input = OpenCommandInput(path, in, err);
    if (!input)
        return kExitBadInput;
    // Standard input is called "<stdin>" in every message about it.
    const std::string_view name = path == "-" ? std::string_view("<stdin>") : path;
    Result<ImportedRecords> imported = ImportedRecords {};
    // The content decides: text that looks like JSON Lines is an export; anything else is a
    // licence file, whose customer and time come from its path, so standard input cannot hold one.
    if (LooksLikeJsonLines(input->Text())) {
        imported = ImportIssuedExport(reg, name, input->Text());
    } else if (path == "-") {
        err << "pellam-cli: a licence file is imported by its name, which gives the customer "
               "and the time; standard input holds no export\n";
        return kExitBadInput;
    } else {
        std::vector<Finding> findings;
        imported = ImportLicenseFile(reg, path, input->Text(), today, findings);
        // Any finding of error severity turns the file's import into a failure, and its error
        // lines are printed in the compilers' form first.
        if (imported && std::any_of(findings.begin(), findings.end(), IsError)) {
            err << ErrorLines(name, findings) << "pellam-cli: " << Printable(name)
                << " has errors; nothing was imported from it\n";
            return kExitFailed;
        }
    }
    if (!imported) {
        err << "pellam-cli: " << FailureText(imported.failure()) << "; nothing was imported from "
            << Quote(name) << '\n';
        // The exit status follows the failure's kind.
        return ExitStatusOf(imported.failure());
    }
    // One summary line a file, e.g. "a.lic: 1 record added, 0 already in the register".
    out += Printable(name) + ": " + std::to_string(imported->added)
        + (imported->added == 1 ? " record added" : " records added") + ", "
        + std::to_string(imported->known) + " already in the register\n";
    return kExitOk;
}
