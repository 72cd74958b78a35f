// The floor of `make -o`: what any program must do to turn the benchmark's
// JSON Lines into its licence file. It maps the input, parses it with
// simdjson, composes each entry's lines straight into an output buffer and
// writes that to the file, flushed to disk as a safe save is. It checks
// nothing the input of the benchmark does not need, and knows no defaults but
// the empty form's.
//
//   make_floor INPUT OUTPUT
#include <fcntl.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

namespace od = simdjson::ondemand;

// Collects output text in one string and hands it to the file descriptor whenever it reaches about
// one megabyte. A failed write sets m_ok to false for good, so the last Flush reports any failure
// since the start.
class COutput {
public:
    explicit COutput(int fd)
        : m_fd(fd)
    {
        // The 4,096 extra bytes hold the piece that carries the buffer past kSize before Add
        // flushes it, so a piece shorter than that never makes the buffer grow.
        m_buffer.reserve(kSize + 4096);
    }
    void Add(std::string_view text)
    {
        m_buffer.append(text);
        if (m_buffer.size() >= kSize)
            Flush();
    }
    bool Flush()
    {
        // write may accept fewer bytes than asked, so the loop drops what was written and retries
        // the rest; a zero or negative return stops it and leaves the buffer uncleared.
        std::string_view data = m_buffer;
        while (!data.empty()) {
            const ssize_t written = ::write(m_fd, data.data(), data.size());
            if (written <= 0)
                return m_ok = false;
            data.remove_prefix(std::size_t(written));
        }
        m_buffer.clear();
        return m_ok;
    }

private:
    static constexpr std::size_t kSize = 1 << 20;
    int m_fd;
    bool m_ok = true;
    std::string m_buffer;
};

// Matches "today" in any letter case: OR-ing 0x20 turns an ASCII capital into its small letter, so
// "Today" and "TODAY" both match.
bool IsToday(std::string_view text)
{
    if (text.size() != 5)
        return false;
    for (std::size_t i = 0; i < 5; ++i) {
        if ((text[i] | 0x20) != "today"[i])
            return false;
    }
    return true;
}

// Turns the form's sharing choice into its licence keyword; any other text gives an empty view,
// and the FEATURE line then leaves sharing out.
std::string_view SharingText(std::string_view rule)
{
    if (rule == "User")
        return "DUP_GROUP=U";
    if (rule == "Host")
        return "DUP_GROUP=H";
    if (rule == "User and Host")
        return "DUP_GROUP=UH";
    if (rule == "Site")
        return "DUP_GROUP=SITE";
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_floor INPUT OUTPUT\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    struct stat st { };
    if (in < 0 || ::fstat(in, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const std::size_t size = std::size_t(st.st_size);
    // One page of zeros after the file's last page is the parser's padding.
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    // Rounds the file plus the parser's padding up to whole pages: a 5,000-byte file with 64 bytes
    // of padding and 4,096-byte pages gives (5000 + 64 + 4095) / 4096 = 2 pages, 8,192 bytes.
    const std::size_t mapped = (size + simdjson::SIMDJSON_PADDING + page - 1) / page * page;
    // Reserves the rounded size as anonymous zero pages, then maps the file over their start with
    // MAP_FIXED, so the padding follows the input without copying it. An empty input fails the
    // second mmap, because its length is zero.
    void* area = ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED
        || ::mmap(area, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, in, 0) == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    const char* data = static_cast<const char*>(area);

    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) {
        std::perror(argv[2]);
        return 1;
    }
    COutput output(out);

    od::parser parser;
    od::document_stream stream;
    // iterate_many walks documents placed one after another, as JSON Lines has them; get returns
    // nonzero on error.
    if (parser.iterate_many(data, size, od::DEFAULT_BATCH_SIZE).get(stream)) {
        std::fprintf(stderr, "make_floor: cannot parse\n");
        return 1;
    }
    // The SERVER and DAEMON lines are written once, before the first floating entry's FEATURE
    // line, from that entry's fields.
    bool serverWritten = false;
    for (auto document : stream) {
        // Each document starts from the empty form's defaults, so a field one line sets never
        // carries over to the next.
        std::string_view feature, expiration = "1-jan-0", count, serverName, serverHostId,
                                  type = "demo", hostId, version = "1.000", startDate, sharing,
                                  port, spxAddress, vendorName = "unknown", daemonPath, vendorInfo;
        od::object object;
        if (document.get_object().get(object)) {
            std::fprintf(stderr, "make_floor: not an object\n");
            return 1;
        }
        for (auto field : object) {
            std::string_view key, text;
            if (field.unescaped_key().get(key))
                return 1;
            od::value value = field.value();
            // A null expiration keeps "1-jan-0". Any other value that is not a string ends the
            // program with status 1 and no message, even under a key the loop ignores.
            if (key == "expiration" && value.is_null())
                continue;
            if (value.get_string().get(text))
                return 1;
            if (key == "feature")
                feature = text;
            else if (key == "expiration")
                expiration = text;
            else if (key == "count")
                count = text;
            else if (key == "serverName")
                serverName = text;
            else if (key == "serverHostId")
                serverHostId = text;
            else if (key == "type")
                type = text;
            else if (key == "hostId")
                hostId = text;
            else if (key == "version")
                version = text;
            else if (key == "startDate")
                startDate = text;
            else if (key == "sharing")
                sharing = SharingText(text);
            else if (key == "port")
                port = text;
            else if (key == "spxAddress")
                spxAddress = text;
            else if (key == "vendorName")
                vendorName = text;
            else if (key == "daemonPath")
                daemonPath = text;
            else if (key == "vendorInfo")
                vendorInfo = text;
        }

        // Only floating entries write their count; every other type writes 0.
        const bool floating = type == "floating";
        if (floating && !serverWritten) {
            serverWritten = true;
            output.Add("SERVER ");
            output.Add(serverName);
            output.Add(" ");
            output.Add(serverHostId);
            output.Add(" ");
            if (!spxAddress.empty()) {
                output.Add("SPX:");
                output.Add(spxAddress);
                output.Add(" TCP:");
            }
            output.Add(port);
            output.Add("\r\nDAEMON ");
            output.Add(vendorName);
            output.Add(" ");
            output.Add(daemonPath);
            output.Add("\r\n");
        }
        output.Add("FEATURE ");
        output.Add(feature);
        output.Add(" ");
        output.Add(vendorName);
        output.Add(" ");
        output.Add(version);
        output.Add(" ");
        output.Add(expiration);
        output.Add(" ");
        output.Add(floating ? count : "0");
        output.Add(" ");
        // A missing start date, or one reading "today", writes 0 in its place.
        if (!startDate.empty() && !IsToday(startDate)) {
            output.Add("start:");
            output.Add(startDate);
            output.Add(" ");
        } else {
            output.Add("0 ");
        }
        if (floating && !sharing.empty()) {
            output.Add(sharing);
            output.Add(" ");
        }
        // A type outside these three writes no HOSTID, but the space after it is still written.
        if (type == "demo")
            output.Add("HOSTID=DEMO");
        else if (type == "node-locked") {
            output.Add("HOSTID=");
            output.Add(hostId);
        } else if (type == "run-anywhere")
            output.Add("HOSTID=ANY");
        output.Add(" ");
        if (!vendorInfo.empty()) {
            output.Add("VENDOR_STRING=\"");
            output.Add(vendorInfo);
            output.Add("\" ");
        }
        output.Add("\r\n");
    }
    // The last Flush writes what is left, and fsync puts the file on disk before close. perror
    // reports the errno of whichever step failed, under the output's name.
    if (!output.Flush() || ::fsync(out) != 0 || ::close(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
