// What `make` and `renew` share: the options that say where the licence
// text goes and how it is recorded, and issuing entries through the same
// checks, questions, writing and recording.
#pragma once

#include "entry/EntryFields.h"
#include "register/IssuedRecord.h"
#include "register/RegisterRecorder.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace CLI {
class Option;
}
class IRegistry;
class ITerminal;

// The flags of `make`. Each row of the table of the entry's fields has its
// flag; it counts as given when it appears on the command line, even with an
// empty value.
struct MakeOptions {
    std::string output;
    std::string input;
    std::string format;
    std::string delimiter;
    std::string customer;
    bool yes = false;
    bool force = false;
    bool permanent = false;
    bool noRecord = false;

    std::array<std::string, std::size(kEntryFieldTable)> values;
    std::array<CLI::Option*, std::size(kEntryFieldTable)> fieldOptions {};
    CLI::Option* outputOption = nullptr;
    CLI::Option* inputOption = nullptr;
    CLI::Option* formatOption = nullptr;
    CLI::Option* delimiterOption = nullptr;
    CLI::Option* permanentOption = nullptr;
    CLI::Option* customerOption = nullptr;
    CLI::Option* noRecordOption = nullptr; // none where the command cannot skip recording

    CLI::Option* FieldOption(const EntryFieldRow& row) const
    {
        return fieldOptions[std::size_t(&row - kEntryFieldTable)];
    }
};

// A record to issue again with a new expiration: the renewal links it.
struct RecordToRenew {
    const IssuedRecord* record = nullptr;
    RenewalLink link;
};

// The expiration that renewed entries get: a date, a number of days from
// today, or none (permanent).
struct NewExpiration {
    std::optional<std::string> date;
    std::optional<std::string> days;
};

// Composes each record's entry again, with every field as issued but the
// expiration, through make's checks (`o.force` as in make), writes the text
// as make writes it (standard output or `o.output`, the same questions) and
// records each new entry linked to the record it renews, for the record's
// customer unless `o.customer` is given. Returns the exit status.
int IssueRenewals(const MakeOptions& o, IRegistry& registry, std::span<const RecordToRenew> records,
    const NewExpiration& expiration, std::chrono::sys_days today, std::ostream& out,
    std::ostream& err, ITerminal* terminal, bool outputIsTerminal);
