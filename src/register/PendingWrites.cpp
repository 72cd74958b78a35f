// The writer of a pending write, alive or gone, and what its file shows.
#include "register/PendingWrites.h"

#include "io/FileRead.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unordered_set>

namespace {

std::string BootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// The start time of process `pid` in clock ticks since boot, and whether it
// has ended and waits to be reaped; none when there is no such process.
struct ProcessStart {
    std::string ticks;
    bool zombie = false;
};

std::optional<ProcessStart> StartOf(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return std::nullopt;
    // pid (comm) state ppid ...: the name may hold blanks and parentheses,
    // so the fields are counted from the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    ProcessStart start;
    for (int number = 3; fields >> field; ++number) {
        if (number == 3)
            start.zombie = field == "Z" || field == "X";
        if (number == 22) {
            start.ticks = field;
            return start;
        }
    }
    return std::nullopt;
}

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

// The lines of a text without their ends.
std::vector<std::string_view> LinesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

ProcessIdentity ThisProcess()
{
    const long pid = long(::getpid());
    const std::optional<ProcessStart> start = StartOf(pid);
    return { HostName(),
        BootId() + '/' + std::to_string(pid) + '/' + (start ? start->ticks : std::string()) };
}

WriterState WriterStateOf(const PendingWrite& write, const ProcessIdentity& self)
{
    if (write.host != self.host)
        return WriterState::kUnknown;
    // boot/pid/start
    const std::string_view token = write.writer;
    const std::size_t first = token.find('/');
    const std::size_t second = token.find('/', first == std::string_view::npos ? first : first + 1);
    if (second == std::string_view::npos)
        return WriterState::kUnknown;
    const std::string_view boot = token.substr(0, first);
    const std::string_view pidText = token.substr(first + 1, second - first - 1);
    const std::string_view ticks = token.substr(second + 1);
    const std::string_view selfBoot = std::string_view(self.token).substr(0, self.token.find('/'));
    if (boot != selfBoot)
        return WriterState::kGone; // the machine started again since
    long pid = 0;
    if (std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid).ec != std::errc())
        return WriterState::kUnknown;
    const std::optional<ProcessStart> start = StartOf(pid);
    if (!start || start->zombie || start->ticks != ticks)
        return WriterState::kGone;
    return WriterState::kAlive;
}

// Whether every line of every record stands somewhere in the file's `text`.
bool HoldsEveryLine(std::string_view text, const std::vector<std::string>& records)
{
    const std::vector<std::string_view> fileLines = LinesOf(text);
    const std::unordered_set<std::string_view> present(fileLines.begin(), fileLines.end());
    bool all = true;
    for (const std::string& lines : records) {
        for (std::string_view line : LinesOf(lines))
            all = all && present.count(line) > 0;
    }
    return all;
}

// What became of a write whose writer is gone: issued when its file holds
// every line of its records, never written when not, unconfirmed when it went
// to standard output. Nothing when the file cannot be read now.
Result<std::optional<RecordState>> OutcomeOf(IRegister& reg, const PendingWrite& write)
{
    if (write.file == "-")
        return std::optional(RecordState::kUnconfirmed);
    const Result<std::optional<std::string>> text = ReadFileIfPresent(write.file);
    if (!text)
        return std::optional<RecordState>();
    const Result<std::vector<std::string>> records = reg.LinesOfWrite(write.id);
    if (!records)
        return records.failure();
    if (*text && HoldsEveryLine(**text, *records))
        return std::optional(RecordState::kIssued);
    return std::optional(RecordState::kUnwritten);
}

Result<SettledWrites> SettlePendingWrites(IRegister& reg, const ProcessIdentity& self)
{
    SettledWrites settled;
    const Result<std::vector<PendingWrite>> pending = reg.PendingWrites();
    if (!pending)
        return pending.failure();
    for (const PendingWrite& write : *pending) {
        if (WriterStateOf(write, self) != WriterState::kGone)
            continue;
        const Result<std::optional<RecordState>> outcome = OutcomeOf(reg, write);
        if (!outcome)
            return outcome.failure();
        if (!*outcome)
            continue; // it cannot be told now; a later run will try again
        const Result<bool> changed = reg.SetWriteState(write.id, RecordState::kPending, **outcome);
        if (!changed)
            return changed.failure();
        if (!*changed)
            continue; // another run settled it first
        if (**outcome == RecordState::kIssued)
            ++settled.issued;
        else if (**outcome == RecordState::kUnwritten)
            ++settled.unwritten;
        else
            ++settled.unconfirmed;
    }
    return settled;
}
