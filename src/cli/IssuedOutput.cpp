// The table, JSON Lines and CSV forms of the register's records.
#include "cli/IssuedOutput.h"

#include "cli/FormulaGuard.h"
#include "cli/JsonText.h"
#include "entry/EntryFields.h"
#include "text/Printable.h"
#include "text/Utf8.h"

#include <algorithm>

namespace {

// The separator goes only between ids: {4, 9} with ',' gives "4,9", and an empty list appends
// nothing.
void AppendIdList(std::string& out, const std::vector<std::int64_t>& ids, char separator)
{
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += separator;
        out += std::to_string(ids[i]);
    }
}

void AppendGuardedCsvCell(std::string& out, std::string_view value)
{
    // A value NeedsFormulaGuard flags gets an apostrophe in front before AppendCsvCell quotes it,
    // so the apostrophe ends up inside the cell.
    if (NeedsFormulaGuard(value)) {
        std::string guarded = "'";
        guarded += value;
        AppendCsvCell(out, guarded);
    } else {
        AppendCsvCell(out, value);
    }
}

// The width a text takes on a terminal, counting characters.
std::size_t Width(std::string_view text)
{
    // Counts code points, not display columns; a byte Utf8CharLength gives 0 for still advances
    // one and counts as one, so invalid bytes cannot stall the loop.
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8CharLength(text, at);
        at += length ? length : 1;
        ++width;
    }
    return width;
}

// The order matches the indices CIssuedTable::Add fills, and kColumns must equal this count.
constexpr std::array<std::string_view, 11> kHeader = { "ID", "ISSUED", "CUSTOMER", "FEATURE",
    "TYPE", "COUNT", "HOST ID", "EXPIRES", "DAYS LEFT", "RENEWED BY", "NOTE" };

} // namespace

std::optional<long> DaysLeft(const IssuedRecord& record, std::chrono::sys_days today)
{
    const std::optional<std::chrono::sys_days> day = ExpirationDayOf(record.fields);
    if (!day)
        return std::nullopt;
    // An expiration day three days before today gives -3.
    return long((*day - today).count());
}

std::string_view StateNote(RecordState state)
{
    // Every state not listed, plain issued among them, gets an empty note, which leaves the
    // table's NOTE cell blank.
    switch (state) {
    case RecordState::kPending:
        return "being written";
    case RecordState::kUnwritten:
        return "never written: the run ended before its file appeared";
    case RecordState::kUnconfirmed:
        return "sent to standard output by a run that did not finish";
    default:
        return "";
    }
}

void AppendRecordJson(std::string& out, const IssuedRecord& record)
{
    // These keys are the ones ReadExportedRecord reads back when another register imports this
    // output; renewedBy is written for readers but not read on import.
    out += "{\"id\":" + std::to_string(record.id) + ",\"issuedAt\":";
    AppendJsonString(out, record.issuedAt);
    out += ",\"customer\":";
    AppendJsonString(out, record.customer);
    out += ",\"file\":";
    AppendJsonString(out, record.file);
    for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
        const EntryField field = EntryField(i);
        const std::optional<std::string>& value = record.fields[i];
        // Unset fields are left out except expiration, which is written as null: the one null
        // ReadFields accepts.
        if (!value && field != EntryField::kExpiration)
            continue;
        out += ",\"";
        out += RecordFieldKey(field);
        out += "\":";
        if (value)
            AppendJsonString(out, *value);
        else
            out += "null";
    }
    out += ",\"lines\":";
    AppendJsonString(out, record.lines);
    out += ",\"renews\":";
    out += record.renews ? std::to_string(*record.renews) : std::string("null");
    out += ",\"renewedBy\":[";
    AppendIdList(out, record.renewedBy, ',');
    out += "],\"user\":";
    AppendJsonString(out, record.user);
    out += ",\"host\":";
    AppendJsonString(out, record.host);
    out += ",\"state\":\"";
    out += StateWord(record.state);
    out += "\"}\n";
}

void AppendRecordCsvHeader(std::string& out)
{
    // Every entry field gets a column whether or not any record uses it, and the lines are left
    // out; rows end in CRLF.
    out += "id,issuedAt,customer,file";
    for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
        out += ',';
        out += RecordFieldKey(EntryField(i));
    }
    out += ",daysLeft,renews,renewedBy,user,host,state\r\n";
}

void AppendRecordCsv(std::string& out, const IssuedRecord& record, std::chrono::sys_days today)
{
    out += std::to_string(record.id);
    out += ',';
    AppendGuardedCsvCell(out, record.issuedAt);
    out += ',';
    AppendGuardedCsvCell(out, record.customer);
    out += ',';
    AppendGuardedCsvCell(out, record.file);
    // A comma is written even for an unset field, so each row has as many cells as the header.
    for (const std::optional<std::string>& value : record.fields) {
        out += ',';
        if (value)
            AppendGuardedCsvCell(out, *value);
    }
    out += ',';
    // A number of the program's own: a spreadsheet reads "-12" as a number
    // of days past, not as a formula, so it goes without the guard.
    if (const std::optional<long> days = DaysLeft(record, today))
        out += std::to_string(*days);
    out += ',';
    if (record.renews)
        out += std::to_string(*record.renews);
    out += ',';
    // Spaces keep the list in one cell, e.g. "4 9", where a comma would split it across columns.
    AppendIdList(out, record.renewedBy, ' ');
    out += ',';
    AppendGuardedCsvCell(out, record.user);
    out += ',';
    AppendGuardedCsvCell(out, record.host);
    out += ',';
    // The state word is written without guard or quoting.
    out += StateWord(record.state);
    out += "\r\n";
}

void CIssuedTable::Add(const IssuedRecord& record, std::chrono::sys_days today)
{
    auto field = [&record](EntryField which) {
        const std::optional<std::string>& value = FieldOf(record.fields, which);
        return value ? Printable(*value) : std::string();
    };
    std::array<std::string, kColumns> row;
    row[0] = std::to_string(record.id);
    // Only the first ten characters of issuedAt are shown in the ISSUED column.
    row[1] = Printable(record.issuedAt.substr(0, 10));
    row[2] = Printable(record.customer);
    row[3] = field(EntryField::kFeature);
    row[4] = field(EntryField::kType);
    row[5] = field(EntryField::kCount);
    const std::optional<std::string> host = HostKeyOf(record.fields);
    row[6] = host ? Printable(*host) : std::string();
    const std::optional<std::string>& expiration = FieldOf(record.fields, EntryField::kExpiration);
    // A record with no expiration shows "permanent" and leaves DAYS LEFT empty.
    row[7] = expiration ? Printable(*expiration) : std::string("permanent");
    if (const std::optional<long> days = DaysLeft(record, today))
        row[8] = std::to_string(*days);
    else if (expiration)
        row[8].push_back('?'); // a date that names no day for certain
    AppendIdList(row[9], record.renewedBy, ',');
    row[10] = StateNote(record.state);
    m_rows.push_back(std::move(row));
}

std::string CIssuedTable::Text() const
{
    // Widths start from the header's, which is ASCII, so its byte size equals its width.
    std::array<std::size_t, kColumns> widths {};
    for (std::size_t c = 0; c < kColumns; ++c)
        widths[c] = kHeader[c].size();
    for (const auto& row : m_rows) {
        for (std::size_t c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], Width(row[c]));
    }
    std::string text;
    auto appendRow = [&](auto cell) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::string_view value = cell(c);
            line += value;
            // Each cell is padded to its column's width plus two spaces; the last column is not
            // padded.
            if (c + 1 < kColumns)
                line.append(widths[c] - Width(value) + 2, ' ');
        }
        // Trims the padding left by empty trailing cells, such as a blank NOTE.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line;
        text += '\n';
    };
    // The header and the rows share appendRow by passing a callable that gives cell c.
    appendRow([](std::size_t c) { return kHeader[c]; });
    for (const auto& row : m_rows)
        appendRow([&row](std::size_t c) { return std::string_view(row[c]); });
    return text;
}
