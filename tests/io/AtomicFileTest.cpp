// Replacing files atomically: new and old files, the temporary file's mode
// as another user sees it, links, files that may not be replaced, leftovers
// of killed saves, and writes that fail part way (file-size limit, a full
// file system). Each case runs with the unnamed temporary file and with the
// named one that file systems without unnamed files get.
#include "io/AtomicFile.h"

#include "io/Directories.h"
#include "io/FileLock.h"
#include "io/IoTestSupport.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <cstring>
#include <ctime>

namespace {

class AtomicFileTest : public ::testing::TestWithParam<bool> {
protected:
    ReplaceOptions Options(mode_t newFileMode = 0666) const
    {
        ReplaceOptions options;
        options.newFileMode = newFileMode;
        options.unnamedTemporary = GetParam();
        return options;
    }

    CTempDir m_dir;
};

INSTANTIATE_TEST_SUITE_P(Temporary, AtomicFileTest, ::testing::Values(true, false),
    [](const auto& test) { return test.param ? "Unnamed" : "Named"; });

TEST_P(AtomicFileTest, NewFileGetsItsModeLessTheUmaskAndNothingElseStays)
{
    const mode_t oldMask = ::umask(027);
    const Result<void> saved = ReplaceFile(m_dir / "new.lic", "text\r\n", Options(0666));
    const Result<void> hive = ReplaceFile(m_dir / "hive", "settings", Options(0600));
    ::umask(oldMask);
    ASSERT_TRUE(saved) << saved.reason();
    ASSERT_TRUE(hive) << hive.reason();
    EXPECT_EQ(ReadBytes(m_dir / "new.lic"), "text\r\n");
    EXPECT_EQ(ModeOf(m_dir / "new.lic"), 0640u);
    EXPECT_EQ(ModeOf(m_dir / "hive"), 0600u);
    EXPECT_EQ(Listing(m_dir.Path()), (std::set<std::string> { "new.lic", "hive" }));
}

TEST_P(AtomicFileTest, StreamedTextReplacesTheOldFileOnlyOnCommit)
{
    WriteBytes(m_dir / "out", "old", 0640);
    std::string expected;
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(m_dir / "out", Options()));
        // Small pieces are gathered, a large one goes straight through.
        for (int i = 0; i < 1000; ++i) {
            const std::string line = "line " + std::to_string(i) + "\r\n";
            ASSERT_TRUE(file.Write(line));
            expected += line;
        }
        const std::string large(1 << 20, 'L');
        ASSERT_TRUE(file.Write(large));
        expected += large;
        EXPECT_EQ(ReadBytes(m_dir / "out"), "old") << "nothing shows before the commit";
        const Result<void> committed = file.Commit();
        ASSERT_TRUE(committed) << committed.reason();
    }
    EXPECT_EQ(ReadBytes(m_dir / "out"), expected);
    EXPECT_EQ(ModeOf(m_dir / "out"), 0640u);

    {
        CAtomicFile abandoned;
        ASSERT_TRUE(abandoned.Open(m_dir / "out", Options()));
        ASSERT_TRUE(abandoned.Write(std::string(1 << 20, 'X')));
        // Destroyed without Commit.
    }
    EXPECT_EQ(ReadBytes(m_dir / "out"), expected);
    EXPECT_EQ(Listing(m_dir.Path()), std::set<std::string> { "out" });
}

// While a private file is being saved, another user must not be able to open
// the new text: the temporary file has no name, or has mode 0600 (here the
// old file's bits) from its creation on, before any data is in it.
TEST_P(AtomicFileTest, AnotherUserCannotReadThePrivateFileWhileItIsSaved)
{
    ::chmod(m_dir.Path().c_str(), 0755);
    WriteBytes(m_dir / "secret.lic", "old secret", 0600);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(m_dir / "secret.lic", Options()));
    ASSERT_TRUE(file.Write("new secret"));

    std::set<std::string> temporary = Listing(m_dir.Path());
    temporary.erase("secret.lic");
    if (GetParam()) {
        EXPECT_TRUE(temporary.empty()) << "an unnamed temporary file has no name to open";
    } else {
        ASSERT_EQ(temporary.size(), 1u);
        const std::string path = m_dir / *temporary.begin();
        EXPECT_EQ(ModeOf(path), 0600u);
        const int status = RunInChild([&] {
            if (::geteuid() != 0 && ::getuid() != 0)
                return kChildSkipped; // already the owner: nobody else to be
            if (!BecomeOrdinaryUser())
                return kChildSkipped;
            const int fd = ::open(path.c_str(), O_RDONLY);
            return fd < 0 && errno == EACCES ? 0 : 1;
        });
        if (status != kChildSkipped) {
            EXPECT_EQ(status, 0) << "another user could open the temporary file";
        }
    }
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(m_dir / "secret.lic"), "new secret");
    EXPECT_EQ(ModeOf(m_dir / "secret.lic"), 0600u);
}

TEST_P(AtomicFileTest, LinksAreKeptAndTheFilesTheyLeadToReplaced)
{
    std::filesystem::create_directory(m_dir / "real");
    std::filesystem::create_directory(m_dir / "links");
    WriteBytes(m_dir / "real/licence.dat", "old", 0604);
    std::filesystem::create_symlink("../real/licence.dat", m_dir / "links/one");
    std::filesystem::create_symlink("one", m_dir / "links/chain");
    std::filesystem::create_symlink("../real/next.dat", m_dir / "links/dangling");

    ASSERT_TRUE(ReplaceFile(m_dir / "links/chain", "through a chain", Options()));
    EXPECT_EQ(ReadBytes(m_dir / "real/licence.dat"), "through a chain");
    EXPECT_EQ(ModeOf(m_dir / "real/licence.dat"), 0604u);

    const mode_t oldMask = ::umask(022);
    const Result<void> dangling = ReplaceFile(m_dir / "links/dangling", "new", Options());
    ::umask(oldMask);
    ASSERT_TRUE(dangling) << dangling.reason();
    EXPECT_EQ(ReadBytes(m_dir / "real/next.dat"), "new");
    EXPECT_EQ(ModeOf(m_dir / "real/next.dat"), 0644u) << "a new file's mode";

    for (const char* link : { "links/one", "links/chain", "links/dangling" })
        EXPECT_TRUE(std::filesystem::is_symlink(m_dir / link)) << link;
    EXPECT_EQ(Listing(m_dir / "links"), (std::set<std::string> { "one", "chain", "dangling" }));
    EXPECT_EQ(Listing(m_dir / "real"), (std::set<std::string> { "licence.dat", "next.dat" }));

    // A dangling link whose save fails leaves no empty file behind it.
    std::filesystem::create_symlink("../real/never.dat", m_dir / "links/never");
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(m_dir / "links/never", Options()));
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "real/never.dat"));
}

// Read-only files are refused even for root (who could write them), and so
// is anything that is not a regular file; none of them is changed.
TEST_P(AtomicFileTest, RefusesFilesThatAreNotWritable)
{
    std::filesystem::create_directory(m_dir / "dir");
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        mode_t mode;
        std::string reason;
    } cases[] = {
        { "owner-read-only", 0400, std::strerror(EACCES) },
        { "read-only", 0444, std::strerror(EACCES) },
        { "others-may-write", 0466, std::strerror(EACCES) },
        { "dir", 0, std::strerror(EISDIR) },
        { "fifo", 0, "not a regular file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir / c.name;
        if (c.mode != 0)
            WriteBytes(path, "keep", c.mode);
        const int status = RunInChild([&] {
            const Result<void> saved = ReplaceFile(path, "new", Options());
            return !saved && saved.reason() == c.reason ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        if (c.mode != 0) {
            EXPECT_EQ(ReadBytes(path), "keep");
            EXPECT_EQ(ModeOf(path), c.mode);
        }
    }
    EXPECT_EQ(Listing(m_dir.Path()),
        (std::set<std::string> {
            "owner-read-only", "read-only", "others-may-write", "dir", "fifo" }));
}

TEST_P(AtomicFileTest, RootSavingAUsersFileKeepsItTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can save another user's file";
    WriteBytes(m_dir / "users.reg", "old", 0640);
    ASSERT_EQ(::chown((m_dir / "users.reg").c_str(), kNobody, kNobody), 0);

    ASSERT_TRUE(ReplaceFile(m_dir / "users.reg", "new", Options()));
    struct stat info { };
    ASSERT_EQ(::stat((m_dir / "users.reg").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(m_dir / "users.reg"), "new");
}

// "No permission" to look a path up is a failure, never taken for a missing
// file (which would skip the question before overwriting).
TEST_P(AtomicFileTest, APathOutOfReachIsAFailureNotAMissingFile)
{
    std::filesystem::create_directory(m_dir / "closed");
    WriteBytes(m_dir / "closed/victim", "keep");
    ::chmod((m_dir / "closed").c_str(), 0311); // may pass through, may not list
    ::chmod((m_dir / "closed/victim").c_str(), 0666);
    ::chmod(m_dir.Path().c_str(), 0755);
    std::filesystem::create_directory(m_dir / "shut");
    ::chmod((m_dir / "shut").c_str(), 0);

    const int status = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return kChildSkipped;
        const Result<FileEntry> shut = LookUpFile(m_dir / "shut/victim");
        const Result<void> saved = ReplaceFile(m_dir / "shut/victim", "new", Options());
        const Result<FileEntry> missing = LookUpFile(m_dir / "missing");
        const Result<FileEntry> through = LookUpFile(m_dir / "closed/victim/x");
        if (shut || shut.reason() != std::strerror(EACCES))
            return 1;
        if (saved || saved.reason() != std::strerror(EACCES))
            return 2;
        if (!missing || missing->exists)
            return 3;
        // A path through a file cannot name anything: missing, as ENOENT.
        return through && !through->exists ? 0 : 4;
    });
    ::chmod((m_dir / "closed").c_str(), 0700);
    ::chmod((m_dir / "shut").c_str(), 0700);
    if (status == kChildSkipped)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(status, 0);
}

// Root saving to a path in a sticky world-writable folder where another user
// planted a link: with fs.protected_symlinks the kernel refuses to follow the
// link, and the save fails instead of overwriting what the link names.
TEST_P(AtomicFileTest, ALinkPlantedInAStickyFolderIsNotFollowedByRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the attack is on root";
    const CProtectedSymlinks protectedLinks;
    if (!protectedLinks.IsOn())
        GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    const std::string planted = PlantLinkInStickyFolder(m_dir.Path());
    const std::string sticky = m_dir / "tmp";

    const Result<FileEntry> entry = LookUpFile(planted);
    const Result<void> saved = ReplaceFile(planted, "attacker's choice", Options());

    ASSERT_FALSE(entry) << "the planted link was followed";
    EXPECT_EQ(entry.reason(), std::strerror(EACCES));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.reason(), std::strerror(EACCES));
    EXPECT_EQ(ReadBytes(m_dir / "victim"), "root's file");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(Listing(sticky), std::set<std::string> { "evil.lic" });
}

TEST_P(AtomicFileTest, TheNextSaveRemovesLeftoversOfKilledSaves)
{
    // Either road leaves files of the pattern when killed: the named file
    // while it is written, the unnamed one once linked for its rename.
    const std::string names[] = {
        ".system.reg.ab12cd.tmp", // a killed save's, two minutes old
        ".system.reg.xy34zw.tmp", // new: a save going on, unless under the lock
        ".other.reg.ab12cd.tmp", // another file's: kept
        ".system.reg.notours.tmp", // not the pattern: kept
    };
    for (const bool underLock : { false, true }) {
        WriteBytes(m_dir / "system.reg", "old", 0600);
        for (const std::string& name : names)
            WriteBytes(m_dir / name, "partial", 0600);
        const std::time_t old = std::time(nullptr) - 120;
        const timeval times[2] = { { old, 0 }, { old, 0 } };
        for (const std::string& name : { names[0], names[2], names[3] })
            ASSERT_EQ(::utimes((m_dir / name).c_str(), times), 0);

        ReplaceOptions options = Options();
        options.callerHoldsLock = underLock;
        ASSERT_TRUE(ReplaceFile(m_dir / "system.reg", "new", options));
        std::set<std::string> left { "system.reg", names[2], names[3] };
        if (!underLock)
            left.insert(names[1]);
        EXPECT_EQ(Listing(m_dir.Path()), left) << (underLock ? "under the lock" : "no lock");
    }
}

TEST_P(AtomicFileTest, NoTemporaryFileOfKilledSaversOutlivesTheNextSaveUnderTheLock)
{
    const std::string path = m_dir / "system.reg";
    const std::string lock = path + ".lock";
    const std::string text(256 * 1024, 'x');
    for (int round = 0; round < 40; ++round) {
        const pid_t saver = ::fork();
        if (saver == 0) {
            // Savers that do not clean up themselves, so that what each
            // kill leaves stays for the last save to find.
            for (;;) {
                const Result<CFileDescriptor> held = LockFile(lock);
                if (!held || !ReplaceFile(path, text, Options()))
                    ::_exit(1);
            }
        }
        // Killed at a moment of its own each round, mid-write or mid-rename.
        ::usleep(useconds_t(1000 + round * 397 % 5000));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
    }
    const Result<CFileDescriptor> held = LockFile(lock);
    ASSERT_TRUE(held) << held.reason();
    ReplaceOptions options = Options();
    options.callerHoldsLock = true;
    ASSERT_TRUE(ReplaceFile(path, "last", options));
    // The named road leaves a file at most kills (the unnamed one seldom: its
    // file has a name only between link and rename); none may stay.
    EXPECT_EQ(Listing(m_dir.Path()), (std::set<std::string> { "system.reg", "system.reg.lock" }));
    EXPECT_EQ(ReadBytes(path), "last");
}

// Root saving a file in a user's folder on the user's behalf (the user's
// settings): what it creates is the user's, and it follows no link of the
// user's to create a file elsewhere.
TEST_P(AtomicFileTest, RootCreatesForTheFoldersOwnerAndFollowsNoLinkOfTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root creates files for another user";
    const std::string home = m_dir / "home";
    std::filesystem::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
    ReplaceOptions options = Options(0600);
    options.newOwner = NewOwner::kFolderOwner;

    std::string failedLevel;
    ASSERT_TRUE(MakeDirectories(home + "/a/b", 0700, &failedLevel, NewOwner::kFolderOwner));
    ASSERT_TRUE(ReplaceFile(home + "/a/b/system.reg", "new", options));
    for (const std::string& made : { home + "/a", home + "/a/b", home + "/a/b/system.reg" }) {
        struct stat info { };
        ASSERT_EQ(::lstat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_uid, kNobody) << made;
        EXPECT_EQ(info.st_gid, kNobody) << made;
    }
    EXPECT_EQ(ModeOf(home + "/a/b/system.reg"), 0600u);

    // A link the user placed, to a file that does not exist yet.
    ASSERT_EQ(::symlink((m_dir / "roots.reg").c_str(), (home + "/linked.reg").c_str()), 0);
    const Result<void> linked = ReplaceFile(home + "/linked.reg", "new", options);
    EXPECT_FALSE(linked);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "roots.reg"));
    EXPECT_TRUE(std::filesystem::is_symlink(home + "/linked.reg"));

    // Without the option, root's files stay root's, as for any other file.
    ASSERT_TRUE(ReplaceFile(home + "/own.dat", "new", Options()));
    struct stat own { };
    ASSERT_EQ(::stat((home + "/own.dat").c_str(), &own), 0);
    EXPECT_EQ(own.st_uid, 0u);
}

// A write that fails part way leaves the old file whole, reports the
// system's reason and leaves no temporary file.
TEST_P(AtomicFileTest, WritesPastTheFileSizeLimitFailAndKeepTheOldFile)
{
    WriteBytes(m_dir / "licence.dat", "old licence", 0640);
    const std::string text(64 * 1024, 'x');
    const int status = RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 4096, 4096 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return kChildSkipped;
        const Result<void> saved = ReplaceFile(m_dir / "licence.dat", text, Options());
        return !saved && saved.reason() == std::strerror(EFBIG) ? 0 : 1;
    });
    ASSERT_NE(status, kChildSkipped);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(m_dir / "licence.dat"), "old licence");
    EXPECT_EQ(ModeOf(m_dir / "licence.dat"), 0640u);
    EXPECT_EQ(Listing(m_dir.Path()), std::set<std::string> { "licence.dat" });
}

TEST_P(AtomicFileTest, AFullFileSystemFailsTheSaveAndKeepsTheOldFile)
{
    const std::string mount = m_dir / "small";
    std::filesystem::create_directory(mount);
    if (::geteuid() != 0 || ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    WriteBytes(mount + "/licence.dat", "old licence", 0640);

    const Result<void> saved
        = ReplaceFile(mount + "/licence.dat", std::string(64 * 1024, 'x'), Options());
    const std::string text = ReadBytes(mount + "/licence.dat");
    const std::set<std::string> names = Listing(mount);
    ::umount(mount.c_str());

    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.reason(), std::strerror(ENOSPC));
    EXPECT_EQ(text, "old licence");
    EXPECT_EQ(names, std::set<std::string> { "licence.dat" });
}

} // namespace
