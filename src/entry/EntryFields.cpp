// Looking up the table of the entry's fields, suggesting a key for a
// misspelt one, and taking a value for a field.
#include "entry/EntryFields.h"

#include "text/Printable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The number of edits (a character inserted, removed or replaced, or two
// neighbours swapped) that turn `a` into `b`, letter case aside.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // Three rows of the table suffice: a swap looks two rows back.
    std::vector<std::size_t> older(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = ToAsciiLower(a[i - 1]) == ToAsciiLower(b[j - 1]);
            current[j] = std::min(
                { previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1) });
            if (i > 1 && j > 1 && ToAsciiLower(a[i - 1]) == ToAsciiLower(b[j - 2])
                && ToAsciiLower(a[i - 2]) == ToAsciiLower(b[j - 1]))
                current[j] = std::min(current[j], older[j - 2] + 1);
        }
        std::swap(older, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::size_t CommonPrefixLength(std::string_view a, std::string_view b)
{
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && ToAsciiLower(a[n]) == ToAsciiLower(b[n]))
        ++n;
    return n;
}

// Whether `known` is near enough to `name` to be suggested: a slip of a
// key or two, a third of the longer name at most, or a long shared start
// ("expiry" for "expiration").
bool IsNear(std::string_view name, std::string_view known, std::size_t distance)
{
    const std::size_t prefix = CommonPrefixLength(name, known);
    return distance <= 2 || 3 * distance <= std::max(name.size(), known.size())
        || (prefix >= 4 && 2 * prefix >= name.size());
}

} // namespace

const EntryFieldRow* FindEntryHeader(std::string_view name)
{
    for (const EntryFieldRow& row : kEntryFieldTable) {
        if (EqualsIgnoringCase(row.key, name))
            return &row;
        const std::string_view caption = EntryCaption(row);
        if (!caption.empty() && EqualsIgnoringCase(caption, name))
            return &row;
    }
    return nullptr;
}

std::optional<std::string_view> NearestEntryKey(std::string_view name, KeyNames names)
{
    // A name far longer than any key is nobody's slip, and would only cost
    // time to compare.
    constexpr std::size_t kLongestName = 64;
    if (name.empty() || name.size() > kLongestName)
        return std::nullopt;
    std::optional<std::string_view> nearest;
    std::size_t best = 0;
    auto consider = [&](std::string_view known) {
        if (known.empty())
            return;
        const std::size_t distance = EditDistance(name, known);
        if (IsNear(name, known, distance) && (!nearest || distance < best)) {
            nearest = known;
            best = distance;
        }
    };
    for (const EntryFieldRow& row : kEntryFieldTable) {
        consider(row.key);
        if (names == KeyNames::kKeysAndCaptions)
            consider(EntryCaption(row));
    }
    return nearest;
}

std::string UnknownKeyReason(std::string_view name, KeyNames names)
{
    std::string reason = "unknown key " + Quote(name);
    if (const std::optional<std::string_view> nearest = NearestEntryKey(name, names))
        reason += "; did you mean " + Quote(*nearest) + "?";
    return reason;
}

Result<void> SetEntryChoice(EntryInput& entry, const EntryFieldRow& row, std::string_view text)
{
    if (row.input == FieldInput::kType) {
        entry.type = ParseLicenseType(text);
        if (!entry.type)
            return Fail("unknown licence type " + Quote(text)
                + " (expected demo, floating, node-locked, run-anywhere or 0 to 3)");
        return {};
    }
    entry.sharingChoice = ParseSharingWord(text);
    if (!entry.sharingChoice)
        return Fail("unknown sharing rule " + Quote(text)
            + " (expected none, user, host, user-and-host or site)");
    return {};
}
