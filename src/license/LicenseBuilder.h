// The licence builder: checks one entry's fields, composes its SERVER, DAEMON
// and FEATURE lines, and keeps the accumulated window text with its saved
// state and the server the window has been set up for.
#pragma once

#include "license/LicenseFields.h"

#include <cstdint>
#include <string>
#include <vector>

class IUserPrompt;

// The fields that the required-field rule finds missing in `fields`: those of
// the first of its tests that fails, in the rule's order (the feature name;
// the server name, server host id and number of licences of a floating
// licence; a present but empty expiration; the host id of a node-locked
// licence). Empty when the entry has every field it needs.
std::vector<EntryField> MissingFields(const LicenseFields& fields);

class CLicenseBuilder {
public:
    explicit CLicenseBuilder(IUserPrompt& prompt);

    // Composes the entry and appends it to the window text. Returns 1, or 0
    // with `message` set when the entry is refused; a refusal changes nothing.
    int AddEntry(const LicenseFields& fields, std::string& message);

    // Empties the window, asking first when it holds unsaved text.
    void Clear();

    // 1 when the window is empty or has been saved since its last entry.
    int IsSaved() const;

    // 1 once the window holds SERVER and DAEMON lines.
    int HasServerLines() const;

    // Copies the remembered server and returns 1 while the window holds server
    // lines; otherwise empties both strings and returns 0.
    int GetServer(std::string& serverName, std::string& serverHostId) const;

    // The window text; its lines end in CR LF.
    const std::string& GetText() const { return m_windowText; }

    // Counts the times the window text was started afresh (a clear, or the
    // first entry after a save). While it stays the same, the window text
    // only ever grows at its end, so a view may append just the new part.
    std::uint64_t GetTextGeneration() const { return m_textGeneration; }

    // Moves the window text into `text` (dropping what `text` held) and
    // leaves the window empty but otherwise as it was: it keeps its server
    // lines and stays unsaved, so the entries added next continue the same
    // licence text. For a caller that writes a long run out as it is composed
    // and so never holds it whole; the text generation changes.
    void TakeText(std::string& text);

    // Writes the window text to the licence file at `path`, asking for a file
    // when `path` is empty (the chosen path is then stored in `path`). Returns
    // 1 when written or when there was nothing to write, 0 otherwise.
    int Save(std::string& path);

private:
    int ComposeEntry(std::string& message);
    int WriteLicenseFile(const std::string& path);
    void ComposeServerLines();
    void ComposeFeatureLine();

    IUserPrompt& m_prompt;
    std::string m_windowText;
    std::string m_serverName;
    std::string m_serverHostId;
    LicenseFields m_fields;
    std::string m_entryText;
    std::int32_t m_saved = 0;
    std::int32_t m_serverWritten = 0;
    std::uint64_t m_textGeneration = 0;
};
