// Reading a licence file's entries with their lines.
#include "register/LicenseFileEntries.h"

#include "check/LicenseChecker.h"

namespace {

// The whole line that `word` stands on, without its line end.
std::string_view LineOf(std::string_view text, const LineWord& word)
{
    if (word.text.data() == nullptr || word.column == 0)
        return {};
    const std::size_t start = std::size_t(word.text.data() - text.data()) - (word.column - 1);
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
        end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

void ReadLicenseFileEntries(std::string_view text, std::chrono::sys_days today,
    std::vector<Finding>& findings, const std::function<void(const LicenseFileEntry&)>& onEntry)
{
    const char* serverLinesTaken = nullptr; // the SERVER line an entry already took
    LicenseFileEntry each;
    CheckLicenseText(text, today, findings, [&](const LicenseEntry& entry) {
        each.line = entry.line;
        each.fields = RecordFieldsOf(FieldsOfEntry(entry));
        each.lines.clear();
        if (entry.server && entry.server->name.text.data() != serverLinesTaken) {
            // The first floating entry after the server lines brings them.
            serverLinesTaken = entry.server->name.text.data();
            std::string_view server = LineOf(text, entry.server->name);
            std::string_view daemon
                = entry.daemon ? LineOf(text, entry.daemon->vendor) : std::string_view();
            if (!daemon.empty() && daemon.data() < server.data())
                std::swap(server, daemon);
            for (std::string_view line : { server, daemon }) {
                if (!line.empty()) {
                    each.lines += line;
                    each.lines += "\r\n";
                }
            }
        }
        each.lines += LineOf(text, entry.feature->feature);
        each.lines += "\r\n";
        onEntry(each);
    });
}
