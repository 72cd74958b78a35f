// Licence file output: the builder's Save, which picks and checks the target,
// asks before overwriting or creating directories, and writes the window text
// so that an existing licence file is replaced whole or not at all.
#include "io/AtomicFile.h"
#include "license/LicenseBuilder.h"
#include "license/PathUtils.h"
#include "license/SaveRecording.h"
#include "license/UserPrompt.h"
#include "text/Printable.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kFileFilter
    = "DAT File (*.dat)|*.dat|LIC File (*.lic)|*.lic|All Files (*.*)|*.*||";
constexpr std::string_view kDefaultExtension = "DAT";

// The message of a file that cannot be written, with the system's reason.
std::string CouldNotCreateText(const std::string& path, const std::string& reason)
{
    return "Sorry, could not create the file " + Quote(path) + ".\n" + reason;
}

} // namespace

int CLicenseBuilder::Save(std::string& path)
{
    if (m_windowText.empty())
        return 1;

    if (path.empty()) {
        std::optional<std::string> chosen
            = m_prompt.AskSaveFileName(kFileFilter, kDefaultExtension);
        if (!chosen)
            return 0;
        path = *chosen;
    }
    if (Result<void> confirmed = ConfirmTarget(path); !confirmed) {
        if (!confirmed.reason().empty())
            m_prompt.Tell(confirmed.reason());
        return 0;
    }

    // What is written may be recorded first, so that no file stands on disk
    // with entries its record does not know; a recording that cannot be made
    // writes nothing, unless the user chose to write without it.
    if (m_saveRecording) {
        if (Result<void> recorded = m_saveRecording->BeforeWrite(path, m_windowText); !recorded) {
            if (!recorded.reason().empty())
                m_prompt.Tell(recorded.reason());
            return 0;
        }
    }
    const int written = WriteLicenseFile(path);
    if (m_saveRecording)
        m_saveRecording->AfterWrite(written == 1);
    if (written)
        m_saved = 1;
    return written;
}

Result<void> CLicenseBuilder::ConfirmTarget(const std::string& path)
{
    // The path is looked up as the user sees it: a link stands for what it
    // leads to. A NUL byte would cut the name short and find some other file;
    // no file has such a name, and SplitPath refuses it below. A path that
    // cannot be looked up (no permission, a link the kernel will not follow)
    // is not taken for a missing file: that would skip the question below.
    const Result<FileEntry> entry
        = path.find('\0') != std::string::npos ? FileEntry {} : LookUpFile(path);
    if (!entry)
        return Fail(CouldNotCreateText(path, entry.reason()));
    if (entry->exists && !entry->writable) {
        return Fail("Sorry, the file " + Quote(path)
            + " is not a writable file.\n\nTry entering another file name.");
    }
    if (entry->exists) {
        if (!m_prompt.AskYesNo(
                "The file " + Quote(path) + " already exists.\n\nDo you wish to overwrite it?"))
            return Fail({});
        return {};
    }
    return ConfirmDirectory(path);
}

Result<void> CLicenseBuilder::ConfirmDirectory(const std::string& path)
{
    PathParts parts;
    std::string error;
    if (SplitPath(std::string_view(path), &parts, error) != 0)
        return Fail("Sorry, " + Quote(path) + " is not a valid path. (" + error + ")");
    // The record now names the directory that should hold the file. A bare
    // file name names no directory and so counts as missing.
    if (parts.count > 0)
        --parts.count;
    if (!DirectoryMissing(parts))
        return {};
    if (!m_prompt.AskYesNo("The directory " + Quote(path) + " does not exists.\n\nCreate it?"))
        return Fail({});
    if (MakeDirectories(&parts, error) != 0)
        return Fail("Can't create " + Quote(path) + ": " + error);
    return {};
}

int CLicenseBuilder::WriteLicenseFile(const std::string& path)
{
    // Replaced whole or not at all; a link is kept and what it leads to
    // replaced; the old file's owner and permission bits stay.
    const Result<void> written = ReplaceFile(path, m_windowText);
    if (!written) {
        m_prompt.Tell(CouldNotCreateText(path, written.reason()));
        return 0;
    }
    return 1;
}
