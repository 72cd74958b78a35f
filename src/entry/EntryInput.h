// One licence entry as the command line receives it, from flags or from a
// line of its input, before the form's values fill in what it does not give.
#pragma once

#include "io/Result.h"
#include "license/LicenseFields.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What an entry gives. A text not given is absent; a given one, even empty,
// wins over the form's values. The texts are borrowed from the argument list
// or the input reader and live until the next entry is read.
struct EntryInput {
    std::optional<std::string_view> feature;
    std::optional<std::string_view> expiration;
    bool permanent = false; // the expiration is explicitly absent
    std::optional<std::string_view> days; // the expiration as a number of days from today
    std::optional<std::string_view> count;
    std::optional<std::string_view> serverName;
    std::optional<std::string_view> serverHostId;
    std::optional<LicenseType> type;
    std::optional<std::string_view> hostId;
    std::optional<std::string_view> version;
    std::optional<std::string_view> startDate;
    std::optional<int> sharingChoice;
    std::optional<std::string_view> port;
    std::optional<std::string_view> spxAddress;
    std::optional<std::string_view> vendorName;
    std::optional<std::string_view> daemonPath;
    std::optional<std::string_view> vendorInfo;
    // Not fields of the entry: in a batch, the customer the register records
    // it for, and the licence file it goes to.
    std::optional<std::string_view> customer;
    std::optional<std::string_view> file;
};

// The values the window's form would hold where an entry gives none: the
// stored values of the Advanced and Optional pages and the vendor name.
struct FormDefaults {
    std::string version;
    std::string startDate;
    int sharingChoice = 0;
    std::string vendorInfo;
    std::string port;
    std::string spxAddress;
    std::string daemonPath;
    std::string vendorName;
};

// Texts that a resolved entry's fields point at when they are made rather
// than given: the sharing text, an expiration counted in days or given in
// ISO form, and a start date given in ISO form.
struct ResolvedTexts {
    std::string sharing;
    std::string expiration;
    std::string startDate;
};

// Fills `fields` from `entry`, then from `defaults`; `today` is the day a
// number of days counts from. Without an expiration the entry is permanent
// when `absentExpirationIsPermanent`, and carries the empty date (which the
// builder refuses) otherwise. An expiration or start date in ISO form
// (2028-12-31) is written in the licence's own form (31-dec-2028). Fails when
// the number of days is not a number of days or comes with an expiration or
// --permanent, and when an ISO date is no date. The refusal of an ISO date
// starts with `subject` of its field (the flag or key that gave it, as the
// caller's other messages name it), or else "the expiration date" or "the
// start date".
using DateSubject = std::function<std::string(EntryField)>;
Result<void> ResolveEntry(const EntryInput& entry, const FormDefaults& defaults,
    bool absentExpirationIsPermanent, std::chrono::sys_days today, ResolvedTexts& texts,
    LicenseFields& fields, const DateSubject& subject = {});

// "demo", "floating", "node-locked" or "run-anywhere" in any letter case, or
// the type's number 0 to 3.
std::optional<LicenseType> ParseLicenseType(std::string_view word);

// A sharing rule's caption in any letter case, with hyphens or blanks between
// its words ("user-and-host"). Returns its choice, or none.
std::optional<int> ParseSharingWord(std::string_view word);

// A date in a licence's own form: d-mmm-yyyy with a lower-case month and no
// leading zero ("5-jan-2027").
std::string LicenseDateText(std::chrono::year_month_day date);

// A date typed in ISO form, yyyy-mm-dd ("2028-12-31", as spreadsheets write
// dates), in the licence's own form ("31-dec-2028"). No value when `text`
// does not start as an ISO date does, with four digits and a hyphen: it is
// then no ISO date and stands as it is. Fails when it starts so but is no
// date of the calendar ("2028-02-30", "2028-13-01", "2028-1-5"), and for the
// year 0, which a licence would read as "never expires".
Result<std::optional<std::string>> LicenseDateFromIso(std::string_view text);

// The date `days` days after `today`, as d-mmm-yyyy with a lower-case month
// ("5-jan-2027"). Fails when the text is not a plain count of days or the
// date would pass the year 9999.
Result<std::string> DateAfterDays(std::chrono::sys_days today, std::string_view days);
