// pellam-cli at the limits of the system: out of memory, past the file-size
// limit, a FIFO in the settings' place and another program holding the
// settings' lock. Each run happens in a forked child, under the limit it
// tests and a limit of CPU time, and reports its exit status, output and
// messages. No run is bounded by the clock, which a busy machine stretches;
// one that hangs is ended by the test's own time-out.
#include "cli/Cli.h"
#include "io/FileLock.h"
#include "io/Limits.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct ChildRun {
    int status = -1; // pellam-cli's exit status, or 1000 + a signal
    std::string out;
    std::string err;
};

class CliLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1); }

    // Runs pellam-cli with `args` in a child, after `prepare` has set the
    // child's limits; the child is ended once it has used `cpuSeconds` of
    // CPU time.
    ChildRun Run(std::vector<std::string> args, const std::function<void()>& prepare = {},
        rlim_t cpuSeconds = 60)
    {
        const std::string outPath = m_dir / "run.out";
        const std::string errPath = m_dir / "run.err";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit cpu { cpuSeconds, cpuSeconds };
            ::setrlimit(RLIMIT_CPU, &cpu);
            IgnoreFileSizeSignal();
            if (prepare)
                prepare();
            args.insert(args.begin(), "pellam-cli");
            std::vector<const char*> argv;
            for (const std::string& arg : args)
                argv.push_back(arg.c_str());
            std::istringstream in;
            std::ofstream out(outPath, std::ios::binary), err(errPath, std::ios::binary);
            const int status = RunCli(int(argv.size()), argv.data(), in, out, err);
            out.close();
            err.close();
            ::_exit(status);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ChildRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        run.out = ReadBytes(outPath);
        run.err = ReadBytes(errPath);
        fs::remove(outPath);
        fs::remove(errPath);
        return run;
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    CTempDir m_dir;
};

// Input larger than memory: a clear message, nothing written; an input that
// cannot be read exits 2, a run that outgrows memory 1.
TEST_F(CliLimitsTest, RunningOutOfMemoryFailsWithAMessageAndWritesNothing)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    const std::string output = m_dir / "out.lic";
    const auto limitMemory = [] {
        const rlimit limit { 512u << 20, 512u << 20 };
        ::setrlimit(RLIMIT_AS, &limit);
    };

    // Read whole, as from a pipe: the read itself runs out.
    const ChildRun endless
        = Run({ "make", "--input", "/dev/zero", "-o", output, "--yes" }, limitMemory);
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.err, "pellam-cli: cannot read \"/dev/zero\": Cannot allocate memory\n");

    // Read fine, but composing its entry runs out.
    const std::string input = m_dir / "huge.jsonl";
    {
        std::ofstream file(input, std::ios::binary);
        const std::string feature(64u << 20, 'f');
        file << "{\"feature\":\"" << feature << "\",\"vendorName\":\"" << feature << "\"}\n";
    }
    const ChildRun huge = Run({ "make", "--input", input, "-o", output, "--yes" }, [] {
        const rlimit limit { 320u << 20, 320u << 20 };
        ::setrlimit(RLIMIT_AS, &limit);
    });
    fs::remove(input);
    EXPECT_EQ(huge.status, 1);
    EXPECT_EQ(huge.err, "pellam-cli: out of memory; nothing was written\n");
    EXPECT_EQ(huge.out, "");
    EXPECT_EQ(Files(), std::vector<std::string> {}) << "nothing may be written";
}

TEST_F(CliLimitsTest, ASavePastTheFileSizeLimitFailsAndKeepsTheOldFile)
{
    const std::string output = m_dir / "out.lic";
    std::ofstream(output) << "old licence\r\n";
    // Not recorded: the limit would stop the register first (and with it the
    // run, before the file is touched).
    const ChildRun run = Run({ "make", "--feature", std::string(8192, 'f'), "--permanent",
                                 "--vendor", "acme", "-o", output, "--yes", "--no-record" },
        [] {
            const rlimit limit { 4096, 4096 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pellam-cli: cannot write \"" + output + "\": File too large\n");
    EXPECT_EQ(ReadBytes(output), "old licence\r\n");
    EXPECT_EQ(Files(), std::vector<std::string> { "out.lic" });
}

// A FIFO in the settings' place: make goes on with the defaults and a
// warning, the settings command fails, and neither waits.
TEST_F(CliLimitsTest, AFifoInTheSettingsPlaceHoldsNothingUp)
{
    fs::create_directories(m_dir / "pellam32");
    ASSERT_EQ(::mkfifo((m_dir / "pellam32/system.reg").c_str(), 0600), 0);

    // Unread settings leave the register unknown: recording is refused at
    // once, and without recording make goes on.
    const ChildRun refused = Run({ "make", "--feature", "draw", "--permanent" });
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("--no-record"), std::string::npos) << refused.err;

    const ChildRun make = Run({ "make", "--no-record", "--feature", "draw", "--permanent" });
    EXPECT_EQ(make.status, 0) << make.err;
    EXPECT_EQ(make.out, "FEATURE draw unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_NE(make.err.find("not a regular file"), std::string::npos) << make.err;

    const ChildRun list = Run({ "settings" });
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.err.find("not a regular file"), std::string::npos) << list.err;
}

// Another program saving the settings: `settings set` says it is waiting,
// then stores its value once the lock is free.
TEST_F(CliLimitsTest, WaitingForTheSettingsLockIsAnnounced)
{
    fs::create_directories(m_dir / "pellam32");
    const std::string lockPath = m_dir / "pellam32/system.reg.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const Result<CFileDescriptor> lock = LockFile(lockPath);
        [[maybe_unused]] ssize_t n = ::write(ready[1], lock ? "y" : "n", 1);
        ::usleep(1500 * 1000);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(byte, 'y');

    const ChildRun set = Run({ "settings", "set", "Version", "2.0" });
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.err, "pellam-cli: waiting for another program to finish saving the settings\n");
    const ChildRun list = Run({ "settings" });
    EXPECT_NE(list.out.find("Version=\"2.0\"\n"), std::string::npos) << list.out;
}

} // namespace
