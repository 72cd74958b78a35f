// The hive as a file among others: a FIFO, links, another user's hive, a
// read-only hive, the lock held by another program, and saves that fail part
// way. Anything that might wait forever runs in a child with an alarm.
#include "form/StoredForm.h"
#include "io/FileLock.h"
#include "io/IoTestSupport.h"
#include "settings/HiveRegistry.h"
#include "settings/SettingsTestSupport.h"

#include <sys/mount.h>
#include <sys/resource.h>

#include <cstring>

namespace {

using std::chrono::milliseconds;

// Stores one text value through the form's store, as `settings set` does.
Result<void> SetOne(IRegistry& registry, const std::string& name, const std::string& text)
{
    return SetStoredValues(registry, { StoredValue { name, text } });
}

class HiveFileTest : public ::testing::Test {
protected:
    void SaveVersion(const std::string& text)
    {
        const Result<void> saved = SetOne(m_registry, "Version", text);
        ASSERT_TRUE(saved) << ErrorOf(saved);
    }

    CConfigHome m_dir;
    CHiveRegistry m_registry { m_dir.HivePath() };
};

// Reading the settings at start-up, listing them and saving them all refuse
// a FIFO at once instead of waiting for a writer that never comes.
TEST_F(HiveFileTest, AFifoHiveHoldsNothingUp)
{
    std::filesystem::create_directories(m_dir.HiveDir());
    ASSERT_EQ(::mkfifo(m_dir.HivePath().c_str(), 0600), 0);
    const int status = RunInChild(
        [&] {
            CHiveRegistry registry(m_dir.HivePath());
            const std::string refusal
                = m_dir.HivePath() + ": not a regular file, so it cannot hold the settings";
            if (ErrorOf(ListStoredValues(registry)) != refusal)
                return 1;
            if (ErrorOf(SetOne(registry, "Version", "2.0")) != refusal)
                return 2;
            return LoadAdvancedSettings(registry).version == "1.000" ? 0 : 3;
        },
        5);
    EXPECT_EQ(status, 0) << (status == 1000 + SIGALRM ? "it waited on the FIFO" : "");
}

// A hive kept in a dotfiles folder and linked into place stays linked.
TEST_F(HiveFileTest, ALinkedHiveStaysALinkAndItsFileIsSaved)
{
    const std::string dotfiles = m_dir.Path() + "/dotfiles";
    std::filesystem::create_directories(dotfiles);
    std::filesystem::create_directories(m_dir.HiveDir());
    WriteBytes(dotfiles + "/system.reg", "REGEDIT4\n\n", 0640);
    std::filesystem::create_symlink(dotfiles + "/system.reg", m_dir.HivePath());

    SaveVersion("2.5");
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir.HivePath()));
    EXPECT_NE(ReadBytes(dotfiles + "/system.reg").find("\"Version\"=\"2.5\""), std::string::npos);
    EXPECT_EQ(ModeOf(dotfiles + "/system.reg"), 0640u);
    EXPECT_EQ(FilesIn(dotfiles), std::vector<std::string> { "system.reg" });
}

TEST_F(HiveFileTest, ALinkedLockIsNotFollowed)
{
    SaveVersion("2.0");
    const std::string before = ReadBytes(m_dir.HivePath());
    const std::string lockPath = m_dir.HivePath() + ".lock";
    const std::string target = m_dir.Path() + "/planted";
    std::filesystem::remove(lockPath);
    std::filesystem::create_symlink(target, lockPath);

    const Result<void> set = SetOne(m_registry, "Version", "3.0");
    EXPECT_NE(ErrorOf(set).find("symbolic link"), std::string::npos) << ErrorOf(set);
    EXPECT_FALSE(std::filesystem::exists(target)) << "the link's target was created";
    EXPECT_EQ(ReadBytes(m_dir.HivePath()), before);
}

// Root may write any file, but a hive its owner made read-only is kept.
TEST_F(HiveFileTest, AReadOnlyHiveIsNotReplacedEvenByRoot)
{
    for (const mode_t mode : { 0400, 0444 }) {
        SCOPED_TRACE(mode);
        ::chmod(m_dir.HivePath().c_str(), 0600);
        SaveVersion("2.0");
        ASSERT_EQ(::chmod(m_dir.HivePath().c_str(), mode), 0);
        const std::string before = ReadBytes(m_dir.HivePath());

        EXPECT_EQ(ErrorOf(SetOne(m_registry, "Version", "3.0")),
            m_dir.HivePath() + ": cannot be written: " + std::strerror(EACCES));
        EXPECT_EQ(ReadBytes(m_dir.HivePath()), before);
        EXPECT_EQ(ModeOf(m_dir.HivePath()), mode);
    }
}

// Root saving a user's settings (say, through the user's XDG_CONFIG_HOME)
// leaves them the user's, so that the user can still read and save them.
TEST_F(HiveFileTest, RootSavingAUsersHiveLeavesItTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can save another user's hive";
    std::filesystem::create_directories(m_dir.HiveDir());
    for (const std::string& path : { m_dir.Path(), m_dir.HiveDir() })
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    WriteBytes(m_dir.HivePath(), "REGEDIT4\n\n", 0600);
    ASSERT_EQ(::chown(m_dir.HivePath().c_str(), kNobody, kNobody), 0);

    SaveVersion("2.0");
    for (const std::string& path : { m_dir.HivePath(), m_dir.HivePath() + ".lock" }) {
        struct stat info { };
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kNobody) << path;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
    }

    const int status = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return kChildSkipped;
        CHiveRegistry registry(m_dir.HivePath());
        return SetOne(registry, "Version", "3.0") && LoadAdvancedSettings(registry).version == "3.0"
            ? 0
            : 1;
    });
    EXPECT_EQ(status, 0) << "the user lost their own settings";
}

// Another program holds the lock: the save says it is waiting once, then
// gives up with a clear failure and changes nothing; once the lock is free
// it goes through.
TEST_F(HiveFileTest, WaitingForTheLockIsAnnouncedAndLimited)
{
    SaveVersion("2.0");
    const std::string before = ReadBytes(m_dir.HivePath());
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const Result<CFileDescriptor> lock = LockFile(m_dir.HivePath() + ".lock");
        char byte = lock ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
        ::alarm(10);
        n = ::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    int waits = 0;
    LockOptions options;
    options.limit = milliseconds(300);
    options.notifyAfter = milliseconds(50);
    options.waiting = [&waits] { ++waits; };
    CHiveRegistry registry(m_dir.HivePath(), options);
    EXPECT_EQ(ErrorOf(SetOne(registry, "Version", "3.0")),
        m_dir.HivePath()
            + ".lock: cannot take the lock: another program has held it for 0.3 seconds; try "
              "again when that program has finished");
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(ReadBytes(m_dir.HivePath()), before);

    ASSERT_EQ(::write(release[1], "x", 1), 1);
    ::waitpid(holder, nullptr, 0);
    const Result<void> saved = SetOne(registry, "Version", "3.0");
    EXPECT_TRUE(saved) << ErrorOf(saved);
    EXPECT_EQ(LoadAdvancedSettings(registry).version, "3.0");
    for (int fd : { ready[0], ready[1], release[0], release[1] })
        ::close(fd);
}

// Saves that fail part way: the old hive stays whole, the failure is
// reported, and no temporary file is left beside it.
class HiveFaultTest : public HiveFileTest {
protected:
    void ExpectOldHiveWhole(const std::string& before)
    {
        EXPECT_EQ(ReadBytes(m_dir.HivePath()), before);
        EXPECT_EQ(FilesIn(m_dir.HiveDir()),
            (std::vector<std::string> { "system.reg", "system.reg.lock" }));
    }

    const std::string m_large = std::string(64 * 1024, 'v');
};

TEST_F(HiveFaultTest, ASavePastTheFileSizeLimitFails)
{
    SaveVersion("2.0");
    const std::string before = ReadBytes(m_dir.HivePath());
    const int status = RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 4096, 4096 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return kChildSkipped;
        CHiveRegistry registry(m_dir.HivePath());
        const Result<void> saved = SetOne(registry, "Vendor Data", m_large);
        if (saved)
            return 1;
        return ErrorOf(saved) == m_dir.HivePath() + ": cannot be written: " + std::strerror(EFBIG)
            ? 0
            : 2;
    });
    ASSERT_NE(status, kChildSkipped);
    EXPECT_EQ(status, 0);
    ExpectOldHiveWhole(before);
}

TEST_F(HiveFaultTest, ASaveOnAFullFileSystemFails)
{
    std::filesystem::create_directories(m_dir.HiveDir());
    if (::geteuid() != 0 || ::mount("tmpfs", m_dir.HiveDir().c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    SaveVersion("2.0");
    const std::string before = ReadBytes(m_dir.HivePath());

    const Result<void> saved = SetOne(m_registry, "Vendor Data", m_large);
    ExpectOldHiveWhole(before);
    ::umount(m_dir.HiveDir().c_str());
    EXPECT_EQ(ErrorOf(saved), m_dir.HivePath() + ": cannot be written: " + std::strerror(ENOSPC));
}

} // namespace
