// The read command: the checker's entries written as JSON Lines or CSV.
#include "cli/ReadCommand.h"

#include "check/FieldRules.h"
#include "check/LicenseChecker.h"

#include "cli/CommandInput.h"
#include "io/ExitStatus.h"
#include "cli/FindingsOutput.h"
#include "cli/JsonText.h"
#include "form/EntryFields.h"
#include "form/SharingRule.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <optional>
#include <ostream>

namespace {


std::string_view TypeWord(LicenseType type)
{
    switch (type) {
    case kFloating:
        return "floating";
    case kNodeLocked:
        return "node-locked";
    case kRunAnywhere:
        return "run-anywhere";
    default:
        return "demo";
    }
}

// The caption that `make` takes for a sharing text of the file.
std::string_view SharingCaption(std::string_view sharing)
{
    const int choice = sharing.empty() ? 0 : SharingChoiceOfValue(sharing.substr(10));
    return kSharingCaptions[std::size_t(std::max(choice, 0))];
}

// The keys of an entry in the order of the field block, each with its text
// when the entry's type uses it; absent otherwise. The expiration of a
// permanent entry is absent too.
std::array<std::optional<std::string_view>, 15> EntryCells(const LicenseFields& f)
{
    const bool floating = f.type == kFloating;
    auto when = [](bool used, std::string_view text) {
        return used ? std::optional<std::string_view>(text) : std::nullopt;
    };
    return { {
        f.feature,
        f.expiration,
        when(floating, f.count),
        when(floating, f.serverName),
        when(floating, f.serverHostId),
        TypeWord(f.type),
        when(f.type == kNodeLocked, f.hostId),
        f.version,
        f.startDate,
        when(floating, SharingCaption(f.sharing)),
        when(floating, f.port),
        when(floating, f.spxAddress),
        f.vendorName,
        when(floating, f.daemonPath),
        f.vendorInfo,
    } };
}

// The input keys of the fields, in the order of the cells.
constexpr std::array<std::string_view, kEntryFieldCount> kKeys = [] {
    std::array<std::string_view, kEntryFieldCount> keys;
    for (std::size_t i = 0; i < kEntryFieldCount; ++i)
        keys[i] = EntryFieldRowOf(EntryField(i)).key;
    return keys;
}();

// Each key in double quotes and a colon, as an object member begins.
const std::array<std::string, kEntryFieldCount> kQuotedKeys = [] {
    std::array<std::string, kEntryFieldCount> keys;
    for (std::size_t i = 0; i < kEntryFieldCount; ++i)
        keys[i] = '"' + std::string(kKeys[i]) + "\":";
    return keys;
}();

} // namespace

void AppendEntryJson(std::string& out, const LicenseFields& fields)
{
    const auto cells = EntryCells(fields);
    char separator = '{';
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool permanent = i == 1 && !cells[i];
        if (!cells[i] && !permanent)
            continue;
        out += separator;
        separator = ',';
        out += kQuotedKeys[i];
        if (permanent)
            out += "null";
        else
            AppendJsonString(out, *cells[i]);
    }
    out += "}\n";
}

void AppendEntryCsvHeader(std::string& out)
{
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (i > 0)
            out += ',';
        out += kKeys[i];
    }
    out += "\r\n";
}

void AppendEntryCsv(std::string& out, const LicenseFields& fields)
{
    const auto cells = EntryCells(fields);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += ',';
        if (cells[i])
            AppendCsvCell(out, *cells[i]);
    }
    out += "\r\n";
}

CReadCommand::CReadCommand(CLI::App& app)
    : m_command(app.add_subcommand("read",
        "Print a licence file's entries as JSON Lines for `make --input`; a file with errors "
        "is refused"))
{
    m_command->add_option("FILE", m_file, "The licence file, - for standard input")->required();
    m_command->add_flag("--csv", m_csv, "Print CSV with a header row of the JSON keys instead");
}

bool CReadCommand::Parsed() const
{
    return m_command->parsed();
}

int CReadCommand::Run(
    std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const
{
    const std::optional<CInputText> file = OpenCommandInput(m_file, in, err);
    if (!file)
        return kExitBadInput;
    const std::string_view text = file->Text();
    std::string entries;
    // About what the entries take: a JSON line runs to some three times the
    // FEATURE line it comes from, a CSV row to about its size.
    entries.reserve(m_csv ? text.size() + text.size() / 4 : text.size() * 3);
    if (m_csv)
        AppendEntryCsvHeader(entries);
    std::vector<Finding> findings;
    CheckLicenseText(text, today, findings, [&](const LicenseEntry& entry) {
        const LicenseFields fields = FieldsOfEntry(entry);
        if (m_csv)
            AppendEntryCsv(entries, fields);
        else
            AppendEntryJson(entries, fields);
    });

    const std::string_view name
        = m_file == "-" ? std::string_view("<stdin>") : std::string_view(m_file);
    std::string report;
    AppendFindingLines(report, name, findings);
    err << report;
    if (std::any_of(findings.begin(), findings.end(), IsError)) {
        err << "pellam-cli: " << name << " has errors; nothing was read\n";
        return kExitFailed;
    }
    // Its entries would write the file again without those lines, or with
    // other ones: refused, so that nothing is dropped unnoticed.
    if (std::any_of(findings.begin(), findings.end(),
            [](const Finding& finding) { return finding.lostByRead; })) {
        err << "pellam-cli: " << name
            << " has lines that its entries cannot give back; nothing was read\n";
        return kExitFailed;
    }
    // JSON and CSV carry text, not bytes: a file that is not UTF-8 cannot be
    // written out so that `make` gives it back unchanged.
    if (const std::size_t bad = FindInvalidUtf8(text); bad != std::string_view::npos) {
        err << "pellam-cli: " << name
            << " holds bytes that are not UTF-8, which JSON and CSV cannot carry; nothing was "
               "read\n";
        return kExitFailed;
    }
    out.write(entries.data(), std::streamsize(entries.size()));
    out.flush();
    if (!out) {
        err << "pellam-cli: could not write to standard output\n";
        return kExitFailed;
    }
    return kExitOk;
}
