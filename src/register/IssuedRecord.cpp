// An entry's fields as the register keeps them, its days and moments, and
// the digest of its fields.
#include "register/IssuedRecord.h"

#include "entry/EntryFields.h"
#include "entry/SharingRule.h"
#include "license/FieldRules.h"
#include "license/LineSyntax.h"
#include "text/Digits.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace {

using namespace std::chrono;

// Indexed by RecordState's value, so the words must stay in the order of its enumerators;
// StateWord and StateOfWord both rely on that order.
constexpr std::array<std::string_view, 4> kStateWords
    = { "pending", "issued", "unwritten", "unconfirmed" };

// The caption that `read` prints for a sharing text, or the text after
// DUP_GROUP= itself when it names no rule.
std::string SharingCaptionOf(std::string_view sharing)
{
    // A floating entry with no sharing text still gets a caption, the one at index 0.
    if (sharing.empty())
        return std::string(kSharingCaptions[0]);
    std::string_view value = sharing;
    if (value.starts_with(kSharingPrefix))
        value.remove_prefix(kSharingPrefix.size());
    // A positive choice picks the caption that `read` prints; any other result keeps the text
    // after the prefix, so an unknown rule is shown as written.
    const int choice = SharingChoiceOfValue(value);
    return std::string(choice > 0 ? kSharingCaptions[std::size_t(choice)] : value);
}

int Number(std::string_view digits)
{
    // Callers pass only digits that AllDigits has checked, at most four of them, so there is no
    // sign or overflow to handle: "0512" gives 512.
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

} // namespace

std::string_view StateWord(RecordState state)
{
    return kStateWords[std::size_t(state)];
}

std::optional<RecordState> StateOfWord(std::string_view word)
{
    // A word not in the table gives none, so stored text outside the four state words is refused.
    for (std::size_t i = 0; i < kStateWords.size(); ++i) {
        if (kStateWords[i] == word)
            return RecordState(i);
    }
    return std::nullopt;
}

RecordFields RecordFieldsOf(const LicenseFields& f)
{
    const bool floating = f.type == kFloating;
    RecordFields fields;
    // Fields the entry's type does not use stay none rather than empty text, which FieldChanges
    // and FieldsDigest tell apart from an empty value.
    auto set = [&](EntryField field, bool used, std::string_view text) {
        if (used)
            fields[std::size_t(field)] = std::string(text);
    };
    set(EntryField::kFeature, true, f.feature);
    // No expiration text leaves the field none, so ExpirationDayOf and ExpiresOnOf give none too.
    if (f.expiration)
        set(EntryField::kExpiration, true, *f.expiration);
    set(EntryField::kCount, floating, f.count);
    set(EntryField::kServerName, floating, f.serverName);
    set(EntryField::kServerHostId, floating, f.serverHostId);
    set(EntryField::kType, true, LicenseTypeWord(f.type));
    set(EntryField::kHostId, f.type == kNodeLocked, f.hostId);
    set(EntryField::kVersion, true, f.version);
    set(EntryField::kStartDate, true, f.startDate);
    // Floating entries always get a sharing caption, even when the file gives no sharing text;
    // other types keep none.
    if (floating)
        fields[std::size_t(EntryField::kSharing)] = SharingCaptionOf(f.sharing);
    set(EntryField::kPort, floating, f.port);
    set(EntryField::kSpxAddress, floating, f.spxAddress);
    set(EntryField::kVendorName, true, f.vendorName);
    set(EntryField::kDaemonPath, floating, f.daemonPath);
    set(EntryField::kVendorInfo, true, f.vendorInfo);
    return fields;
}

std::string_view RecordFieldKey(EntryField field)
{
    return EntryFieldRowOf(field).key;
}

std::optional<std::string> HostKeyOf(const RecordFields& fields)
{
    const std::optional<std::string>& type = FieldOf(fields, EntryField::kType);
    // Compared with the type words that RecordFieldsOf stored; a missing type or any other word
    // gives none.
    if (type == LicenseTypeWord(kNodeLocked))
        return FieldOf(fields, EntryField::kHostId);
    if (type == LicenseTypeWord(kFloating))
        return FieldOf(fields, EntryField::kServerHostId);
    return std::nullopt;
}

std::optional<sys_days> ExpirationDay(std::string_view text)
{
    // d[d]-mmm-yyyy, a real day of a known month, with four digits of a
    // year that is not 0: the permanent marker and short years are no day.
    const DateReading date = ReadDate(text);
    if (!date.isDate || date.yearDigits != 4 || date.yearZero)
        return std::nullopt;
    return sys_days(date.date);
}

std::optional<sys_days> ExpirationDayOf(const RecordFields& fields)
{
    const std::optional<std::string>& expiration = FieldOf(fields, EntryField::kExpiration);
    return expiration ? ExpirationDay(*expiration) : std::nullopt;
}

std::optional<std::string> ExpiresOnOf(const RecordFields& fields)
{
    const std::optional<sys_days> expires = ExpirationDayOf(fields);
    return expires ? std::optional<std::string>(IsoDay(*expires)) : std::nullopt;
}

std::string IsoDay(sys_days day)
{
    const year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()),
        unsigned(date.day()));
    return text;
}

std::optional<sys_days> ReadIsoDay(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !AllDigits(text.substr(0, 4))
        || !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2)))
        return std::nullopt;
    const year_month_day date { year(Number(text.substr(0, 4))),
        std::chrono::month(unsigned(Number(text.substr(5, 2)))),
        day(unsigned(Number(text.substr(8, 2)))) };
    // The shape check alone would pass 2027-02-30; ok() refuses a month over 12 or a day past the
    // month's end.
    if (!date.ok())
        return std::nullopt;
    return sys_days(date);
}

std::string IsoMoment(system_clock::time_point moment)
{
    // Flooring drops fractions of a second before the split into a day and its time: 10:15:30.9 on
    // 2026-12-28 becomes 2026-12-28T10:15:30Z.
    const sys_seconds seconds = floor<std::chrono::seconds>(moment);
    const sys_days day = floor<days>(seconds);
    const hh_mm_ss<std::chrono::seconds> time(seconds - day);
    char text[16];
    std::snprintf(text, sizeof text, "T%02d:%02d:%02dZ", int(time.hours().count()),
        int(time.minutes().count()), int(time.seconds().count()));
    return IsoDay(day) + text;
}

bool IsIsoMoment(std::string_view text)
{
    // 2026-12-28T10:15:30Z
    if (text.size() != 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':'
        || text[19] != 'Z' || !ReadIsoDay(text.substr(0, 10)))
        return false;
    const std::string_view hours = text.substr(11, 2), minutes = text.substr(14, 2),
                           seconds = text.substr(17, 2);
    // The day was checked by ReadIsoDay above; the time must be a real one, so 24:00:00 and a 60th
    // second are refused.
    return AllDigits(hours) && AllDigits(minutes) && AllDigits(seconds) && Number(hours) < 24
        && Number(minutes) < 60 && Number(seconds) < 60;
}

std::int64_t FieldsDigest(const RecordFields& fields)
{
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const std::optional<std::string>& field : fields) {
        // The presence byte tells an absent field from an empty one, and the length prefix keeps
        // field boundaries, so "ab","c" and "a","bc" give different digests.
        add(field ? 1 : 0);
        if (!field)
            continue;
        std::uint64_t size = field->size();
        for (int i = 0; i < 8; ++i, size >>= 8)
            add((unsigned char)(size & 0xff));
        for (char c : *field)
            add((unsigned char)c);
    }
    // Converted to the signed type the register stores; a hash with its top bit set becomes a
    // negative value.
    return std::int64_t(hash);
}
