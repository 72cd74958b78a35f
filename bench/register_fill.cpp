// Fills a register for the query benchmark: COUNT node-locked records in
// writes of 1,000 entries, each write a customer of its own. Whatever COUNT
// is, exactly 100 records expire within 30 days of TODAY; the others expired
// years ago, expire years from now or never. Also writes a licence file of
// 1,000 entries to verify: 980 of the last records as issued, 10 with a
// changed host id, and 10 never issued.
//   register_fill REGISTER COUNT TODAY(yyyy-mm-dd) LICENSE_FILE
#include "register/RegisterLocation.h"
#include "register/RegisterRecorder.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

std::string LicenseDate(sys_days day)
{
    static constexpr const char* kMonths[]
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    const year_month_day date(day);
    return std::to_string(unsigned(date.day())) + '-' + kMonths[unsigned(date.month()) - 1] + '-'
        + std::to_string(int(date.year()));
}

std::string Line(long i, const std::string& hostId, const std::string& expiration)
{
    return "FEATURE feature" + std::to_string(i % 1000) + " acme 1.000 " + expiration
        + " 0 0 HOSTID=" + hostId + " \r\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: register_fill REGISTER COUNT TODAY LICENSE_FILE\n";
        return 2;
    }
    const std::string path = argv[1];
    const long count = std::stol(argv[2]);
    const std::optional<sys_days> today = ReadIsoDay(argv[3]);
    if (!today || count < 1000) {
        std::cerr << "register_fill: TODAY is yyyy-mm-dd, COUNT at least 1000\n";
        return 2;
    }
    Result<std::unique_ptr<IRegister>> reg = OpenRegister(path, RegisterAccess::kWrite);
    if (!reg) {
        std::cerr << FailureText(reg.failure()) << '\n';
        return 1;
    }

    std::mt19937_64 random(42);
    // Which records expire soon: 100 spread evenly over the register.
    const long every = count / 100;
    std::vector<std::string> last; // the lines of the last 1,000 records
    constexpr long kWrite = 1000;
    for (long first = 0; first < count; first += kWrite) {
        CRegisterRecorder recorder(**reg);
        if (auto begun
            = recorder.Begin("/srv/licences/customer" + std::to_string(first / kWrite) + ".lic",
                "customer" + std::to_string(first / kWrite));
            !begun) {
            std::cerr << FailureText(begun.failure()) << '\n';
            return 1;
        }
        for (long i = first; i < first + kWrite && i < count; ++i) {
            char hostId[17];
            std::snprintf(hostId, sizeof hostId, "%016llx", (unsigned long long)random());
            std::string expiration;
            if (i % every == every / 2)
                expiration = LicenseDate(*today + days(long(random() % 31)));
            else if (i % 3 == 0)
                expiration = "1-jan-0";
            else if (i % 3 == 1)
                expiration = LicenseDate(*today - days(400 + long(random() % 3000)));
            else
                expiration = LicenseDate(*today + days(400 + long(random() % 3000)));
            const std::string line = Line(i, hostId, expiration);
            LicenseFields fields;
            fields.type = kNodeLocked;
            if (auto added = recorder.Add(fields, line); !added) {
                std::cerr << FailureText(added.failure()) << '\n';
                return 1;
            }
            if (i >= count - 1000)
                last.push_back(line);
        }
        if (!recorder.RecordPending() || !recorder.Confirm()) {
            std::cerr << "register_fill: cannot commit\n";
            return 1;
        }
    }

    // The returned file: most entries as issued, some changed, some never
    // issued.
    std::ofstream out(argv[4], std::ios::binary);
    for (std::size_t i = 0; i < last.size(); ++i) {
        std::string line = last[i];
        if (i % 100 == 1)
            line.replace(line.find("HOSTID=") + 7, 4, "ffff");
        else if (i % 100 == 2)
            line = Line(long(i) + 5000000, "0a0b0c0d", "1-jan-0").replace(8, 7, "unknown");
        out << line;
    }
    return out ? 0 : 1;
}
