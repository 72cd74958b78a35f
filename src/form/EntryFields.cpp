// Looking up the table of the entry's fields and taking a value for a field.
#include "form/EntryFields.h"

#include <string>

// Returns the table's own row, or null when no row's key equals `key`; the first matching row
// wins.
const EntryFieldRow* FindEntryKey(std::string_view key)
{
    for (const EntryFieldRow& row : kEntryFieldTable) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

Result<void> SetEntryValue(EntryInput& entry, const EntryFieldRow& row, std::string_view text)
{
    switch (row.input) {
    case FieldInput::kType:
        // Assigned before the check, so a word that names no type also clears a type given earlier
        // for this entry; the sharing rule below works the same way.
        entry.type = ParseLicenseType(text);
        if (!entry.type)
            return Fail("unknown licence type \"" + std::string(text)
                + "\" (expected demo, floating, node-locked, run-anywhere or 0 to 3)");
        return {};
    case FieldInput::kSharing:
        entry.sharingChoice = ParseSharingWord(text);
        if (!entry.sharingChoice)
            return Fail("unknown sharing rule \"" + std::string(text)
                + "\" (expected none, user, host, user-and-host or site)");
        return {};
    default:
        // Any other input is stored unchecked through the row's member pointer, as a view of
        // `text`.
        entry.*row.text = text;
        return {};
    }
}
