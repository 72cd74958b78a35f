// The read command: each file checked first, then, when every one can be
// given back, the checker's entries written as JSON Lines or CSV in blocks.
#include "cli/ReadCommand.h"

#include "check/LicenseChecker.h"
#include "check/LicenseInput.h"
#include "cli/FindingsOutput.h"
#include "cli/FormulaGuard.h"
#include "cli/JsonText.h"
#include "entry/EntryFields.h"
#include "entry/SharingRule.h"
#include "io/ExitStatus.h"
#include "license/FieldRules.h"
#include "license/LineSyntax.h"
#include "text/Printable.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <ostream>

namespace {

// The caption that `make` takes for a sharing text of the file.
std::string_view SharingCaption(std::string_view sharing)
{
    const int choice
        = sharing.empty() ? 0 : SharingChoiceOfValue(sharing.substr(kSharingPrefix.size()));
    return kSharingCaptions[std::size_t(std::max(choice, 0))];
}

// The keys of an entry in the order of the field block, each with its text
// when the entry's type uses it; absent otherwise. The expiration of a
// permanent entry is absent too.
std::array<std::optional<std::string_view>, kEntryFieldCount> EntryCells(const LicenseFields& f)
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
        LicenseTypeWord(f.type),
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

// Each key in double quotes and a colon, as an object member begins, in a
// block of fixed size that is copied whole: the bytes after the key are
// written over by what follows it.
struct QuotedKey {
    static constexpr std::size_t kBlock = 16;
    std::array<char, kBlock> text {};
    std::size_t size = 0;
};

constexpr std::array<QuotedKey, kEntryFieldCount> kQuotedKeys = [] {
    std::array<QuotedKey, kEntryFieldCount> keys {};
    for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
        QuotedKey& key = keys[i];
        key.text[key.size++] = '"';
        for (char c : kKeys[i])
            key.text[key.size++] = c;
        key.text[key.size++] = '"';
        key.text[key.size++] = ':';
    }
    return keys;
}();

// The value of an absent expiration: a permanent entry.
constexpr std::string_view kNull = "null";

constexpr std::size_t kAllQuotedKeysSize = [] {
    std::size_t size = 0;
    for (const QuotedKey& key : kQuotedKeys)
        size += key.size;
    return size;
}();

// How a file is named in the findings, and in a message about it.
std::string_view ShownName(const std::string& path)
{
    return path == "-" ? std::string_view("<stdin>") : std::string_view(path);
}

std::string NamedInput(const std::string& path)
{
    return path == "-" ? std::string("standard input") : Quote(path);
}

// The comment lines of a file, which `read` names when it refuses the file:
// the first few by number, the rest counted.
class CCommentLines {
public:
    void Add(std::size_t line)
    {
        if (m_numbers.size() < kNamed)
            m_numbers.push_back(line);
        ++m_count;
    }

    bool Empty() const { return m_count == 0; }

    // "line 3", "lines 3 and 7", "lines 3, 7, 9 and 4 more"
    std::string Text() const
    {
        std::string text = m_count == 1 ? "line " : "lines ";
        for (std::size_t i = 0; i < m_numbers.size(); ++i) {
            if (i > 0)
                text += i + 1 == m_numbers.size() && m_count == m_numbers.size() ? " and " : ", ";
            text += std::to_string(m_numbers[i]);
        }
        if (m_count > m_numbers.size())
            text += " and " + std::to_string(m_count - m_numbers.size()) + " more";
        return text;
    }

private:
    static constexpr std::size_t kNamed = 10;
    std::vector<std::size_t> m_numbers;
    std::size_t m_count = 0;
};

// Why the entries of a file checked as `counts` and with `comments` cannot
// give it back, or none when they can.
std::optional<std::string> WhyNotGivenBack(
    const FindingCounts& counts, const CCommentLines& comments)
{
    if (counts.errors > 0)
        return std::string("has errors");
    // Its entries would write the file again without those lines, or with
    // other ones: refused, so that nothing is dropped unnoticed.
    if (counts.lostByRead)
        return std::string("has lines that its entries cannot give back");
    if (!comments.Empty())
        return "has comment lines (" + comments.Text() + "), which its entries cannot give back";
    return std::nullopt;
}

} // namespace

void AppendEntryJson(std::string& out, const LicenseFields& fields)
{
    const auto cells = EntryCells(fields);
    // Room for the whole line is made once and the line written into it:
    // for each cell at most a separator, the key and the value at its longest
    // escaped (or null); a key's whole block may be copied where the last key
    // stands.
    std::size_t textSize = 0;
    for (const auto& cell : cells)
        textSize += cell ? cell->size() : 0;
    const std::size_t longest = 2 + QuotedKey::kBlock + kAllQuotedKeysSize
        + cells.size() * (1 + kNull.size()) + 6 * textSize;
    const std::size_t start = out.size();
    out.resize(start + longest);
    char* to = out.data() + start;
    char separator = '{';
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool permanent = i == 1 && !cells[i];
        if (!cells[i] && !permanent)
            continue;
        *to++ = separator;
        separator = ',';
        std::memcpy(to, kQuotedKeys[i].text.data(), QuotedKey::kBlock);
        to += kQuotedKeys[i].size;
        if (permanent) {
            std::memcpy(to, kNull.data(), kNull.size());
            to += kNull.size();
        } else {
            to = WriteJsonString(to, *cells[i]);
        }
    }
    *to++ = '}';
    *to++ = '\n';
    out.resize(std::size_t(to - out.data()));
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
        if (!cells[i])
            continue;
        if (NeedsFormulaGuard(*cells[i])) {
            std::string guarded = "'";
            guarded += *cells[i];
            AppendCsvCell(out, guarded);
        } else {
            AppendCsvCell(out, *cells[i]);
        }
    }
    out += "\r\n";
}

CReadCommand::CReadCommand(CLI::App& app)
    : m_command(app.add_subcommand("read",
        "Print licence files' entries as JSON Lines for `make --input`; a file with errors, "
        "or with lines its entries cannot give back, is refused"))
{
    m_command->add_option("FILE", m_files, "Licence files, - for standard input")->required();
    m_command->add_flag("--csv", m_csv, "Print CSV with a header row of the JSON keys instead");
}

bool CReadCommand::Parsed() const
{
    return m_command->parsed();
}

// First every file is checked, its findings printed as they come; only when
// each one can be given back are the entries written, in a second reading,
// so that nothing is printed of a file that is refused and the entries are
// never gathered whole.
int CReadCommand::Run(
    std::istream& in, std::ostream& out, std::ostream& err, std::chrono::sys_days today) const
{
    Result<std::vector<CLicenseInput>> inputs = CheckFiles(in, err, today);
    if (!inputs)
        return ExitStatusOf(inputs.failure());
    const Result<void> written = WriteEntries(*inputs, out, today);
    if (!written) {
        err << "pellam-cli: " << written.reason() << '\n';
        return ExitStatusOf(written.failure());
    }
    return kExitOk;
}

Result<std::vector<CLicenseInput>> CReadCommand::CheckFiles(
    std::istream& in, std::ostream& err, std::chrono::sys_days today) const
{
    std::vector<CLicenseInput> inputs;
    bool unreadable = false, refused = false;
    for (const std::string& path : m_files) {
        const std::string_view name = ShownName(path);
        std::string report;
        CLicenseChecker checker(
            today,
            [&](const Finding& finding) {
                AppendFindingLine(report, name, finding);
                err << report;
                report.clear();
            },
            nullptr, kKeptFindings);
        CCommentLines comments;
        std::size_t number = 0;
        Result<CLicenseInput> input = CLicenseInput::Open(path, in, true);
        Result<void> read = input
            ? input->ReadLines([&](std::string_view text, LineEnd ending, bool plain) {
                  checker.ReadLine(text, ending, plain);
                  ++number;
                  if (checker.LastLineIsComment())
                      comments.Add(number);
              })
            : Result<void>(input.failure());
        if (!read) {
            err << "pellam-cli: cannot read " << NamedInput(path) << ": " << read.reason() << '\n';
            unreadable = true;
            continue;
        }
        checker.Finish();
        AppendLeftOut(report, name, checker.Counts(), false);
        err << report;
        if (const auto why = WhyNotGivenBack(checker.Counts(), comments)) {
            err << "pellam-cli: " << Printable(name) << ' ' << *why << "; nothing was read\n";
            refused = true;
        }
        inputs.push_back(std::move(*input));
    }
    // Each file has been named with its reason.
    if (unreadable)
        return FailInput("a file cannot be read");
    if (refused)
        return Fail("a file cannot be given back");
    return inputs;
}

Result<void> CReadCommand::WriteEntries(
    std::vector<CLicenseInput>& inputs, std::ostream& out, std::chrono::sys_days today) const
{
    COutputBuffer output(out);
    if (m_csv)
        AppendEntryCsvHeader(output.Text());
    for (std::size_t i = 0; i < inputs.size() && !output.Failed(); ++i) {
        const auto onEntry = [&](const LicenseEntry& entry) {
            const LicenseFields fields = FieldsOfEntry(entry);
            if (m_csv)
                AppendEntryCsv(output.Text(), fields);
            else
                AppendEntryJson(output.Text(), fields);
            output.WriteIfFull();
        };
        CLicenseChecker checker(
            today, [](const Finding&) {}, onEntry, 0);
        checker.SetEntriesOnly();
        Result<void> read = inputs[i].Restart();
        if (read)
            read = inputs[i].ReadLines([&](std::string_view text, LineEnd ending, bool plain) {
                checker.ReadLine(text, ending, plain);
            });
        if (!read) {
            (void)output.Flush();
            Failure failure
                = FailInput("cannot read " + NamedInput(m_files[i]) + ": " + read.reason());
            return failure;
        }
        checker.Finish();
        if (checker.Counts().errors > 0) {
            // Its lines no longer read as they did a moment ago.
            (void)output.Flush();
            return Fail(Printable(ShownName(m_files[i]))
                + " changed while it was read; the entries printed are not to be trusted");
        }
    }
    return output.Flush();
}
