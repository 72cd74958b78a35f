// The licence builder: checks one entry's fields, composes its SERVER, DAEMON
// and FEATURE lines, and keeps the accumulated window text with its saved
// state and the server the window has been set up for.
#pragma once

#include "io/Result.h"
#include "license/LicenseFields.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ISaveRecording;
class IUserPrompt;

// The server a window's floating entries share: its SERVER line's host name
// and host id.
struct WindowServer {
    std::string name;
    std::string hostId;
};

// Where an entry stands in the window text: the numbers (counting from 1) of
// its first line and of its FEATURE line. They are the same line for an entry
// without SERVER and DAEMON lines.
struct EntryLines {
    std::size_t first = 0;
    std::size_t feature = 0;
};

// The fields that the required-field rule finds missing in `fields`: those of
// the first of its tests that fails, in the rule's order (the feature name;
// the server name, server host id and number of licences of a floating
// licence; a present but empty expiration; the host id of a node-locked
// licence). Empty when the entry has every field it needs.
std::vector<EntryField> MissingFields(const LicenseFields& fields);

// A line break or NUL inside a field would start a line of its own in the
// licence file, so no entry with one is composed, whatever else is forced.
// The first field that holds one, if any.
std::optional<EntryField> FindFieldWithLineBreak(const LicenseFields& fields);

// Whether `field` of `fields` holds a line break or a NUL.
bool FieldHasLineBreak(const LicenseFields& fields, EntryField field);

class CLicenseBuilder {
public:
    explicit CLicenseBuilder(IUserPrompt& prompt);

    // Composes the entry and appends it to the window text. Returns 1, or 0
    // with `message` set when the entry is refused; a refusal changes nothing.
    int AddEntry(const LicenseFields& fields, std::string& message);

    // Starts the window from the text of a licence file, as it stands: the
    // window is then saved (it holds what the file holds), and the entries
    // made next are added after the file's lines, after a save as well,
    // until the window is cleared. `server` is the server of the file's
    // floating entries, which the next floating entry shares; none when the
    // file has no server.
    void LoadFile(std::string text, std::optional<WindowServer> server);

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

    // The lines of the entry that the last successful AddEntry appended.
    EntryLines GetLastEntryLines() const { return m_lastEntry; }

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

    // Told by Save about each file it writes, from now on; none to stop.
    // `recording` must outlive the builder or be replaced first.
    void SetSaveRecording(ISaveRecording* recording) { m_saveRecording = recording; }

    // Whether the next entry starts a fresh window: the window was saved and
    // is not the continuation of a loaded file.
    bool StartsFreshWindow() const { return m_saved && !m_continuesFile; }

private:
    int ComposeEntry(std::string& message);
    void StartFreshWindow();
    // Whether `path` may be written, after the questions about an existing
    // file and a missing directory. A refusal carries the message to show,
    // or no text when the user answered No.
    Result<void> ConfirmTarget(const std::string& path);
    Result<void> ConfirmDirectory(const std::string& path);
    int WriteLicenseFile(const std::string& path);
    void ComposeServerLines();
    void ComposeFeatureLine();

    IUserPrompt& m_prompt;
    ISaveRecording* m_saveRecording = nullptr;
    std::string m_windowText;
    std::string m_serverName;
    std::string m_serverHostId;
    LicenseFields m_fields;
    std::string m_entryText;
    std::size_t m_entryLines = 0; // the lines of m_entryText
    std::int32_t m_saved = 0;
    std::int32_t m_serverWritten = 0;
    std::uint64_t m_textGeneration = 0;
    // The window was loaded from a file, and entries are added to its text.
    bool m_continuesFile = false;
    // Line feeds in the window text, those handed to a composed file included.
    std::size_t m_lineBreaks = 0;
    EntryLines m_lastEntry;
};
