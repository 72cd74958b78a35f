// The lock file: taken, waited for with one message, given up on after the
// limit, and never followed through a link or opened when it is a FIFO.
#include "io/FileLock.h"

#include "io/IoTestSupport.h"

#include <sys/file.h>

#include <cstring>

namespace {

using std::chrono::milliseconds;

class FileLockTest : public ::testing::Test {
protected:
    // Each wait in these tests is capped at 400 ms, and `waiting` runs once a wait passes 100 ms,
    // so a full wait on a held lock should bump the counter exactly once.
    LockOptions Options(int* waits)
    {
        LockOptions options;
        options.limit = milliseconds(400);
        options.notifyAfter = milliseconds(100);
        options.waiting = [waits] { ++*waits; };
        return options;
    }

    CTempDir m_dir;
    // Declared after `m_dir` so that the directory exists when this path is built from it;
    // swapping the two fields would build it from an unconstructed member.
    const std::string m_lock = m_dir / "system.reg.lock";
};

TEST_F(FileLockTest, WaitsForAnotherHolderSaysSoOnceAndGivesUp)
{
    int waits = 0;
    {
        Result<CFileDescriptor> first = LockFile(m_lock, Options(&waits));
        ASSERT_TRUE(first) << first.reason();
        EXPECT_EQ(ModeOf(m_lock), 0600u);

        // Another process (a lock is its holder's, so a child asks).
        const int status = RunInChild([&] {
            // The forked child has its own counter; the parent's `waits` is not touched by
            // anything the child does.
            int childWaits = 0;
            const Result<CFileDescriptor> second = LockFile(m_lock, Options(&childWaits));
            if (second)
                return 1;
            // "0.4 seconds" is the 400 ms limit set in `Options`.
            if (second.reason().find("held it for 0.4 seconds") == std::string::npos)
                return 2;
            return childWaits == 1 ? 0 : 3;
        });
        EXPECT_EQ(status, 0);
    }
    // Released with its descriptor: the next one takes it at once.
    const Result<CFileDescriptor> again = LockFile(m_lock, Options(&waits));
    ASSERT_TRUE(again) << again.reason();
    // Zero because the lock was free at once, so the 100 ms notice never came.
    EXPECT_EQ(waits, 0);
}

TEST_F(FileLockTest, ALinkOrAFifoInTheLocksPlaceIsRefused)
{
    const std::string target = m_dir / "elsewhere";
    ASSERT_EQ(::symlink(target.c_str(), m_lock.c_str()), 0);
    ASSERT_EQ(::mkfifo((m_dir / "fifo.lock").c_str(), 0600), 0);
    int waits = 0;

    const Result<CFileDescriptor> linked = LockFile(m_lock, Options(&waits));
    ASSERT_FALSE(linked);
    EXPECT_NE(linked.reason().find("symbolic link"), std::string::npos) << linked.reason();
    EXPECT_FALSE(std::filesystem::exists(target)) << "the link's target was created";

    // Run in a child so that, if opening the FIFO blocks, the alarm in `RunInChild` kills it and
    // the status is 1000 plus the signal rather than a hung test.
    const int status = RunInChild([&] {
        const Result<CFileDescriptor> fifo = LockFile(m_dir / "fifo.lock", Options(&waits));
        return !fifo && fifo.reason() == "not a regular file" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(FileLockTest, RootCreatingTheLockInAUsersFolderGivesItToTheUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can lock in another user's folder";
    // With the folder owned by nobody, root's new lock file should go to that owner.
    ASSERT_EQ(::chown(m_dir.Path().c_str(), kNobody, kNobody), 0);
    {
        const Result<CFileDescriptor> held = LockFile(m_lock);
        ASSERT_TRUE(held) << held.reason();
    }
    // The lock file stays after its descriptor is released, so its owner can still be checked.
    struct stat info { };
    ASSERT_EQ(::stat(m_lock.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);

    const int status = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return kChildSkipped;
        return LockFile(m_lock) ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "the user cannot take the lock after root";
}

} // namespace
