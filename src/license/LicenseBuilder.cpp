// The licence builder: the required-field rule, the composition of one entry
// and the window text that accumulates the entries.
#include "license/LicenseBuilder.h"

#include "license/LineSyntax.h"
#include "license/UserPrompt.h"
#include "text/AsciiCase.h"
#include "text/ByteBlocks.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr std::string_view kFillInAllFields = "Please fill in all the fields in the form.";

constexpr std::string_view kClearQuestion
    = "WARNING: The license window has not been saved!\n\nDo you really want to clear the window?";

bool IsLineBreakByte(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// True when `text` holds a CR, an LF or a NUL. All three lie below 0x0E, so
// the text is tested eight bytes at a time for such a byte, and only a text
// that has one (a rare one) is looked at byte by byte.
bool HasLineBreak(std::string_view text)
{
    if (EveryBlockPasses(text, [](std::uint64_t block) { return AnyByteBelow(block, 0x0E) == 0; }))
        return false;
    return std::any_of(text.begin(), text.end(), IsLineBreakByte);
}

} // namespace

std::optional<EntryField> FindFieldWithLineBreak(const LicenseFields& fields)
{
    for (const LicenseFieldRow& row : kLicenseFieldRows) {
        const std::optional<std::string_view> text = FieldText(fields, row);
        if (text && HasLineBreak(*text))
            return row.field;
    }
    return std::nullopt;
}

bool FieldHasLineBreak(const LicenseFields& fields, EntryField field)
{
    const std::optional<std::string_view> text = FieldText(fields, field);
    return text && HasLineBreak(*text);
}

std::vector<EntryField> MissingFields(const LicenseFields& fields)
{
    if (fields.feature.empty())
        return { EntryField::kFeature };
    if (fields.type == kFloating
        && (fields.serverName.empty() || fields.serverHostId.empty() || fields.count.empty())) {
        std::vector<EntryField> missing;
        for (const EntryField field :
            { EntryField::kServerName, EntryField::kServerHostId, EntryField::kCount }) {
            if (FieldText(fields, field)->empty())
                missing.push_back(field);
        }
        return missing;
    }
    if (fields.expiration && fields.expiration->empty())
        return { EntryField::kExpiration };
    if (fields.type == kNodeLocked && fields.hostId.empty())
        return { EntryField::kHostId };
    return {};
}

CLicenseBuilder::CLicenseBuilder(IUserPrompt& prompt)
    : m_prompt(prompt)
{
}

int CLicenseBuilder::AddEntry(const LicenseFields& fields, std::string& message)
{
    // m_fields borrows the caller's texts; it is read only within this call.
    m_fields = fields;
    if (!ComposeEntry(message))
        return 0;

    // A saved window is not continued: the entry starts a fresh one, which
    // has no server lines yet. A window loaded from a file goes on instead.
    if (StartsFreshWindow())
        StartFreshWindow();
    // A loaded file may end without a line end; the entry starts a line of
    // its own all the same.
    if (!m_windowText.empty() && m_windowText.back() != '\n') {
        m_windowText += "\r\n";
        ++m_lineBreaks;
    }

    // The entry's lines were composed with their CR LF ends; the feature line
    // has none of its own, so one is added to start the next entry on a line
    // of its own.
    m_windowText += m_entryText;
    m_windowText += "\r\n";
    m_lastEntry.first = m_lineBreaks + 1;
    m_lineBreaks += m_entryLines;
    m_lastEntry.feature = m_lineBreaks;

    if (m_fields.type == kFloating && !m_serverWritten) {
        m_serverWritten = 1;
        m_serverName = m_fields.serverName;
        m_serverHostId = m_fields.serverHostId;
    }
    m_saved = 0;
    return 1;
}

int CLicenseBuilder::ComposeEntry(std::string& message)
{
    const LicenseFields& f = m_fields;
    if (!MissingFields(f).empty()) {
        message = kFillInAllFields;
        return 0;
    }
    if (const std::optional<EntryField> field = FindFieldWithLineBreak(f)) {
        message = "The field \"";
        message += LicenseFieldRowOf(*field).caption;
        message += "\" must not contain a line break.";
        return 0;
    }

    // No field holds a line break, so the entry has the lines composed here:
    // the SERVER and DAEMON lines, when it needs them, and its FEATURE line.
    m_entryText.clear();
    m_entryLines = 1;
    if (f.type == kFloating && (!m_serverWritten || StartsFreshWindow())) {
        ComposeServerLines();
        m_entryLines += 2;
    }
    ComposeFeatureLine();
    return 1;
}

void CLicenseBuilder::ComposeServerLines()
{
    const LicenseFields& f = m_fields;
    std::string& e = m_entryText;
    e += kServerWord;
    e += ' ';
    e += f.serverName;
    e += ' ';
    e += f.serverHostId;
    e += ' ';
    if (!f.spxAddress.empty()) {
        e += kSpxPrefix;
        e += f.spxAddress;
        e += ' ';
        e += kTcpPrefix;
    }
    e += f.port;
    e += "\r\n";

    e += kDaemonWord;
    e += ' ';
    e += f.vendorName;
    e += ' ';
    e += f.daemonPath;
    e += "\r\n";
}

void CLicenseBuilder::ComposeFeatureLine()
{
    const LicenseFields& f = m_fields;
    std::string& e = m_entryText;
    e += kFeatureWord;
    e += ' ';
    e += f.feature;
    e += ' ';
    e += f.vendorName;
    e += ' ';
    e += f.version;
    e += ' ';

    // A permanent licence expires on the year-0 date.
    e += f.expiration ? *f.expiration : kPermanentDate;
    e += ' ';

    if (f.type == kFloating)
        e += f.count;
    else
        e += '0';
    e += ' ';

    if (!f.startDate.empty() && !EqualsIgnoringCase(f.startDate, "today")) {
        e += kStartPrefix;
        e += f.startDate;
        e += ' ';
    } else {
        e += "0 ";
    }

    if (f.type == kFloating && !f.sharing.empty()) {
        e += f.sharing;
        e += ' ';
    }

    switch (f.type) {
    case kDemo:
        e += kHostIdPrefix;
        e += kDemoHostId;
        break;
    case kNodeLocked:
        e += kHostIdPrefix;
        e += f.hostId;
        break;
    case kRunAnywhere:
        e += kHostIdPrefix;
        e += kAnyHostId;
        break;
    default:
        break;
    }
    e += ' ';

    if (!f.vendorInfo.empty()) {
        e += kVendorStringPrefix;
        e += '"';
        e += f.vendorInfo;
        e += "\" ";
    }
}

void CLicenseBuilder::StartFreshWindow()
{
    m_windowText.clear();
    m_serverWritten = 0;
    m_saved = 0;
    m_continuesFile = false;
    m_lineBreaks = 0;
    ++m_textGeneration;
}

void CLicenseBuilder::LoadFile(std::string text, std::optional<WindowServer> server)
{
    StartFreshWindow();
    m_windowText = std::move(text);
    m_lineBreaks = std::size_t(std::count(m_windowText.begin(), m_windowText.end(), '\n'));
    m_continuesFile = true;
    // An empty file is an empty window, which counts as saved anyway.
    m_saved = 1;
    if (server) {
        m_serverWritten = 1;
        m_serverName = std::move(server->name);
        m_serverHostId = std::move(server->hostId);
    }
}

void CLicenseBuilder::Clear()
{
    if (!m_saved && !m_windowText.empty() && !m_prompt.AskYesNo(kClearQuestion))
        return;
    // The remembered server stays, but is no longer handed out.
    StartFreshWindow();
}

void CLicenseBuilder::TakeText(std::string& text)
{
    text.clear();
    // The caller's emptied buffer becomes the window's, so that a run taken
    // out in pieces reuses two buffers instead of growing new ones.
    m_windowText.swap(text);
    ++m_textGeneration;
}

int CLicenseBuilder::IsSaved() const
{
    return m_windowText.empty() ? 1 : m_saved;
}

int CLicenseBuilder::HasServerLines() const
{
    return m_serverWritten;
}

int CLicenseBuilder::GetServer(std::string& serverName, std::string& serverHostId) const
{
    if (!m_serverWritten) {
        serverName.clear();
        serverHostId.clear();
        return 0;
    }
    serverName = m_serverName;
    serverHostId = m_serverHostId;
    return 1;
}
