// The licence window's entries for recording.
#include "pages/WindowEntries.h"

#include "license/LicenseBuilder.h"
#include "register/LicenseFileEntries.h"

#include <chrono>

namespace {

// The last `count` lines of `text`, whose lines end in CR LF.
std::string LastLines(const std::string& text, std::size_t count)
{
    std::size_t start = text.size();
    // The text ends with the last line's LF; each further LF going back ends
    // the line before the ones taken.
    std::size_t seen = 0;
    while (start > 0) {
        if (text[start - 1] == '\n' && start != text.size() && ++seen == count)
            break;
        --start;
    }
    return text.substr(start);
}

} // namespace

void CWindowEntries::Follow(const CLicenseBuilder& builder)
{
    if (builder.GetTextGeneration() == m_generation)
        return;
    m_generation = builder.GetTextGeneration();
    m_loadedLength = 0;
    m_made.clear();
}

void CWindowEntries::Loaded(const CLicenseBuilder& builder)
{
    Follow(builder);
    m_loadedLength = builder.GetText().size();
}

void CWindowEntries::Added(
    const CLicenseBuilder& builder, const LicenseFields& fields, std::optional<RenewalLink> renewal)
{
    Follow(builder);
    const EntryLines lines = builder.GetLastEntryLines();
    WindowEntry entry;
    entry.fields = COwnedFields(fields);
    entry.lines = LastLines(builder.GetText(), lines.feature - lines.first + 1);
    entry.renewal = std::move(renewal);
    m_made.push_back(std::move(entry));
}

std::vector<WindowEntry> CWindowEntries::Entries(const CLicenseBuilder& builder) const
{
    std::vector<WindowEntry> entries;
    // A window started afresh since holds nothing that was followed here.
    if (builder.GetTextGeneration() != m_generation)
        return entries;
    if (m_loadedLength > 0) {
        const std::string_view loaded(builder.GetText().data(), m_loadedLength);
        std::vector<Finding> findings;
        ReadLicenseFileEntries(
            loaded, std::chrono::sys_days(), findings, [&entries](const LicenseFileEntry& read) {
                entries.push_back(
                    { COwnedFields::OfRecord(read.fields, read.lines), read.lines, std::nullopt });
            });
    }
    entries.insert(entries.end(), m_made.begin(), m_made.end());
    return entries;
}
