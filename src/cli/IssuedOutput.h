// How `issued` prints records: a table for people, JSON Lines and CSV for
// scripts and spreadsheets.
#pragma once

#include "register/IssuedRecord.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Days from `today` to the record's expiration (negative once past); none
// for a permanent licence and for a date that names no day for certain.
std::optional<long> DaysLeft(const IssuedRecord& record, std::chrono::sys_days today);

// One JSON object: id, issuedAt, customer, file, the entry's fields as `read`
// names them (a permanent licence's expiration is null, fields its type does
// not use are left out), lines, renews, renewedBy, user, host and state.
void AppendRecordJson(std::string& out, const IssuedRecord& record);

// The CSV header row, and one record as a row: the JSON's keys less the
// lines, with daysLeft after the fields. A cell that a spreadsheet would run
// as a formula is written after an apostrophe.
void AppendRecordCsvHeader(std::string& out);
void AppendRecordCsv(std::string& out, const IssuedRecord& record, std::chrono::sys_days today);

// The listing's table: one row a record, columns aligned.
class CIssuedTable {
public:
    void Add(const IssuedRecord& record, std::chrono::sys_days today);
    bool IsEmpty() const { return m_rows.empty(); }
    // The header and every row, each cell printable.
    std::string Text() const;

private:
    static constexpr std::size_t kColumns = 11;
    std::vector<std::array<std::string, kColumns>> m_rows;
};

// How the listing names a record's state where it is not plainly issued.
std::string_view StateNote(RecordState state);
