// pellam-cli renew: each recorded entry composed again with a new expiration
// and every other field as issued, written and recorded as make writes and
// records, linked to the record it renews.
#include "cli/RenewCommand.h"

#include "cli/Cli.h"
#include "cli/MakeRun.h"
#include "cli/MessageBuffer.h"
#include "io/ExitStatus.h"
#include "register/RegisterLocation.h"
#include "text/Printable.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <ostream>
#include <string>
#include <vector>

// Filled in by CLI11 as the command line is parsed. The option pointers are kept because the texts
// and the flag alone cannot show whether an option was given at all: CheckRenewUsage asks each
// pointer for its count.
struct RenewOptions {
    CLI::App* renew = nullptr;
    MakeOptions make; // the output, the questions, --force and --customer
    std::vector<std::string> ids;
    std::string expiration;
    std::string days;
    bool permanent = false;
    CLI::Option* expirationOption = nullptr;
    CLI::Option* daysOption = nullptr;
    CLI::Option* permanentOption = nullptr;
};

namespace {

// Shown as the footer of the command's help.
constexpr char kRenewExamples[] = R"(Examples:
  pellam-cli renew 12 13 --days 90 -o licenses/acme.lic --yes
  pellam-cli renew 7 --expiration 2028-12-31 > acme-renewed.lic)";

// Takes only a whole decimal text with nothing after the digits and a value of at least 1. For
// example, "12" gives 12, while "12x", "0", "-3", "+5", "" and a number beyond the range of int64
// all give none.
std::optional<std::int64_t> ReadId(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 1)
        return std::nullopt;
    return value;
}

// Why the register could not give the records: nothing is renewed.
Failure LookUpFailure(Failure failure)
{
    // The kind is set to kFailed whatever the register reported, so that a register that cannot be
    // opened or read exits with the failure status; the reason keeps the register's own words.
    failure.kind = FailureKind::kFailed;
    failure.reason += "; nothing was written";
    return failure;
}

// The new expiration given once, and each option that needs a value given
// one.
Result<void> CheckRenewUsage(const RenewOptions& o)
{
    std::vector<std::string> given;
    // The three are gathered in a fixed order, so the message names the first two given in that
    // order, even when all three were given.
    for (const CLI::Option* option : { o.expirationOption, o.daysOption, o.permanentOption }) {
        if (option->count() > 0)
            given.push_back(option->get_name());
    }
    if (given.size() > 1)
        return FailInput(given[0] + " and " + given[1] + " exclude each other");
    if (given.empty())
        return FailInput(
            "renew needs the new expiration: --days N, --expiration DATE or --permanent");
    // An option given with an empty text still counts as given; it is refused here rather than
    // quietly taken as the default.
    if (o.make.outputOption->count() > 0 && o.make.output.empty())
        return FailInput("-o needs a file name");
    if (o.make.customerOption->count() > 0 && o.make.customer.empty())
        return FailInput("--customer needs a name");
    return {};
}

// The ids in the order given; a record named twice is renewed once.
Result<std::vector<std::int64_t>> ReadIds(const std::vector<std::string>& texts)
{
    std::vector<std::int64_t> ids;
    for (const std::string& text : texts) {
        const std::optional<std::int64_t> id = ReadId(text);
        if (!id)
            return FailInput(Quote(text) + " is not a record's id (a whole number above 0)");
        // Each id keeps the place where it first appears: "7 3 7" renews 7, then 3. The search is
        // linear over the ids kept so far.
        if (std::find(ids.begin(), ids.end(), *id) == ids.end())
            ids.push_back(*id);
    }
    return ids;
}

// Every record is looked up before anything is composed: an id that the
// register does not hold renews nothing.
Result<std::vector<IssuedRecord>> FindRecords(const std::vector<std::int64_t>& ids)
{
    // The register is opened only for reading. A missing location, a register that cannot be
    // opened, and a failed lookup all stop the command before any record is composed.
    const Result<std::string> location = RegisterLocation();
    Result<std::unique_ptr<IRegister>> reg = location
        ? OpenRegister(*location, RegisterAccess::kRead)
        : Result<std::unique_ptr<IRegister>>(location.failure());
    if (!reg)
        return LookUpFailure(reg.failure());
    std::vector<IssuedRecord> records;
    for (const std::int64_t id : ids) {
        Result<std::optional<IssuedRecord>> found = (*reg)->Find(id);
        if (!found)
            return LookUpFailure(found.failure());
        // The register answered but holds no such id. This is a plain Fail of the command, not a
        // lookup failure.
        if (!*found)
            return Fail(
                "the register holds no record " + std::to_string(id) + "; nothing was written");
        records.push_back(std::move(**found));
    }
    return records;
}

// Each record linked to the renewal of it, with a warning on `messages` for
// a record that was renewed already.
std::vector<RecordToRenew> RenewalsOf(
    const std::vector<IssuedRecord>& records, std::ostream& messages)
{
    std::vector<RecordToRenew> renewals;
    for (const IssuedRecord& record : records) {
        RecordToRenew renewal;
        // This points into `records`, so that vector must outlive `renewals` and stay unchanged.
        // In Run it is const and lives until IssueRenewals returns.
        renewal.record = &record;
        renewal.link.renews = record.id;
        // The renewals the user is told of here are the only ones the
        // recording accepts: one recorded meanwhile is refused.
        renewal.link.knownRenewals = record.renewedBy;
        if (!record.renewedBy.empty()) {
            std::string later;
            for (const std::int64_t id : record.renewedBy)
                later += (later.empty() ? "" : ", ") + std::to_string(id);
            messages << "pellam-cli: warning: record " << record.id << " was renewed already by "
                     << (record.renewedBy.size() == 1 ? "record " : "records ") << later
                     << "; it is renewed again\n";
        }
        renewals.push_back(std::move(renewal));
    }
    return renewals;
}

} // namespace

// Every option writes into the members of `*m_options`. The MakeOptions part holds the options
// that IssueRenewals reads, as `make` would.
CRenewCommand::CRenewCommand(CLI::App& app)
    : m_options(std::make_unique<RenewOptions>())
{
    RenewOptions& o = *m_options;
    MakeOptions& make = o.make;
    o.renew = app.add_subcommand("renew",
        "Issue recorded licences again with a new expiration, linked to the records they renew");
    o.renew->add_option("ID", o.ids, "The ids of the records to renew (see `issued`)")->required();
    o.expirationOption = o.renew
                             ->add_option("--expiration", o.expiration,
                                 "The new expiration date, d-mmm-yyyy or yyyy-mm-dd")
                             ->type_name("DATE");
    o.daysOption
        = o.renew->add_option("--days", o.days, "The licences expire this many days from today")
              ->type_name("N");
    o.permanentOption = o.renew->add_flag("--permanent", o.permanent, "The licences never expire");
    make.outputOption = o.renew
                            ->add_option("-o,--output", make.output,
                                "Write the licence file here; - for standard output (the "
                                "default)")
                            ->type_name("FILE");
    o.renew->add_flag("-y,--yes", make.yes,
        "Answer Yes to the questions: overwrite a file, create a missing folder");
    o.renew->add_flag("--force", make.force,
        "Write entries that a licence server could not read as meant (see `check`)");
    make.customerOption = o.renew
                              ->add_option("--customer", make.customer,
                                  "The customer the renewals are recorded for (default: "
                                  "each record's own)")
                              ->type_name("NAME");
    o.renew->footer(kRenewExamples);
}

CRenewCommand::~CRenewCommand() = default;

bool CRenewCommand::Parsed() const
{
    return m_options->renew->parsed();
}

int CRenewCommand::Run(IRegistry& registry, std::chrono::sys_days today, std::ostream& out,
    std::ostream& err, ITerminal* terminal, bool outputIsTerminal)
{
    const RenewOptions& o = *m_options;
    // Warnings and usage errors are gathered here instead of going straight to unbuffered standard
    // error, so that a long list of warnings costs few writes.
    CMessageBuffer messages(err);
    if (const Result<void> usage = CheckRenewUsage(o); !usage)
        return ReportFailure(messages, usage.failure());
    const Result<std::vector<std::int64_t>> ids = ReadIds(o.ids);
    if (!ids)
        return ReportFailure(messages, ids.failure());
    const Result<std::vector<IssuedRecord>> records = FindRecords(*ids);
    if (!records)
        return ReportFailure(messages, records.failure());
    std::vector<RecordToRenew> renewals = RenewalsOf(*records, messages);

    // When --permanent is given, neither field is set. CheckRenewUsage has already made sure that
    // exactly one of the three options was given.
    NewExpiration expiration;
    if (o.expirationOption->count() > 0)
        expiration.date = o.expiration;
    else if (o.daysOption->count() > 0)
        expiration.days = o.days;
    // Everything gathered goes out before IssueRenewals runs. IssueRenewals writes to `err` itself
    // and may ask a question on the terminal, so the warnings must appear first.
    messages.flush();
    return IssueRenewals(
        o.make, registry, renewals, expiration, today, out, err, terminal, outputIsTerminal);
}
