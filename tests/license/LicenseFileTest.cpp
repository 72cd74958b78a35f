// Tests of licence file output: the builder's Save on real files in a
// temporary folder, with a scripted user answering its questions. Failures
// that need other limits or another user run in a forked child.
#include "io/IoTestSupport.h"
#include "license/LicenseBuilder.h"
#include "support/FakePrompt.h"
#include "support/SampleFields.h"
#include "support/TempDir.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The filter the save dialog must receive: pairs of label and pattern separated by '|' and ended
// by "||".
constexpr const char* kFilter
    = "DAT File (*.dat)|*.dat|LIC File (*.lic)|*.lic|All Files (*.*)|*.*||";

// These builders give the exact texts the builder shows; prompt texts are compared byte for byte,
// so any change in wording must be made in both places.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string NotWritableText(const std::string& path)
{
    return "Sorry, the file " + Quoted(path)
        + " is not a writable file.\n\nTry entering another file name.";
}

std::string OverwriteText(const std::string& path)
{
    return "The file " + Quoted(path) + " already exists.\n\nDo you wish to overwrite it?";
}

std::string MissingDirectoryText(const std::string& path)
{
    return "The directory " + Quoted(path) + " does not exists.\n\nCreate it?";
}

// strerror gives the C library's message for the errno value, so the expected text follows the
// system's wording.
std::string CouldNotCreateText(const std::string& path, int error)
{
    return "Sorry, could not create the file " + Quoted(path) + ".\n" + std::strerror(error);
}

// What a Save run in a child process reported.
struct ChildSave {
    // Set when `prepare` returned false, in which case the other fields keep their defaults.
    bool skipped = false;
    // Save's return value; -1 means the child reported nothing.
    int result = -1;
    // IsSaved after the Save, read in the child.
    int saved = -1;
    // Every question the child's prompt showed, in order.
    std::vector<std::string> texts;
};

// Each test gets its own temporary folder, scripted prompt and builder; the builder is declared
// last so that the prompt exists when it is built.
class CLicenseFileTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Every scripted answer was asked for.
        EXPECT_TRUE(m_prompt.answers.empty());
        EXPECT_TRUE(m_prompt.fileNames.empty());
    }

    // A Demo entry with its expiration reset, so the entry's text does not depend on the sample
    // date.
    void AddEntry(std::string_view feature)
    {
        LicenseFields fields = SampleFields(kDemo, feature);
        fields.expiration.reset();
        std::string message;
        ASSERT_EQ(m_builder.AddEntry(fields, message), 1) << message;
    }

    // A Floating entry with port 27000, so the SERVER line carries a port.
    void AddFloatingEntry(std::string_view feature)
    {
        LicenseFields fields = SampleFields(kFloating, feature);
        fields.port = "27000";
        std::string message;
        ASSERT_EQ(m_builder.AddEntry(fields, message), 1) << message;
    }

    // Saves in a forked child, after `prepare` has changed what only the child
    // should carry (limits, identity, scripted answers); the builder and the
    // prompt are the child's copies. `prepare` returns false to skip.
    ChildSave SaveInChild(std::string path, const std::function<bool()>& prepare)
    {
        // After fork the child's builder and prompt are copies, so its results reach the parent
        // only through this pipe.
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe");
        const pid_t pid = ::fork();
        // `prepare` runs only in the child, so file-size limits, a changed user or scripted
        // answers never reach the parent or its TearDown.
        if (pid == 0) {
            ::close(pipeEnds[0]);
            std::string report;
            // Each field is sent as "length:bytes", so texts containing colons or line breaks
            // arrive whole.
            auto put = [&report](const std::string& field) {
                report += std::to_string(field.size()) + ":" + field;
            };
            if (!prepare()) {
                put("skip");
            } else {
                put(std::to_string(m_builder.Save(path)));
                put(std::to_string(m_builder.IsSaved()));
                for (const std::string& text : m_prompt.Texts())
                    put(text);
            }
            const char* data = report.data();
            std::size_t left = report.size();
            // The loop repeats partial writes until all is sent and gives up on an error. The
            // child then ends with _exit, so no test-framework exit handling runs in it.
            while (left > 0) {
                const ssize_t n = ::write(pipeEnds[1], data, left);
                if (n <= 0)
                    break;
                data += n;
                left -= static_cast<std::size_t>(n);
            }
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        // The parent must close its write end first; otherwise read would never see end of file
        // and would block after the child exits.
        std::string report;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that crashed or was killed fails the test here, even if it reported something.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

        std::vector<std::string> fields;
        // This splits "length:bytes" fields; for example, "1:0" and "1:0" give a result of 0 and
        // saved 0, and any further fields are question texts.
        for (std::size_t at = 0; at < report.size();) {
            const std::size_t colon = report.find(':', at);
            const std::size_t length = std::stoul(report.substr(at, colon - at));
            fields.push_back(report.substr(colon + 1, length));
            at = colon + 1 + length;
        }
        ChildSave outcome;
        // A lone "skip" field means `prepare` declined; fewer than two other fields means the
        // report was cut short.
        if (fields.size() == 1 && fields[0] == "skip") {
            outcome.skipped = true;
        } else if (fields.size() >= 2) {
            outcome.result = std::stoi(fields[0]);
            outcome.saved = std::stoi(fields[1]);
            outcome.texts.assign(fields.begin() + 2, fields.end());
        } else {
            ADD_FAILURE() << "the child reported nothing";
        }
        return outcome;
    }

    CTempDir m_dir;
    CFakePrompt m_prompt;
    CLicenseBuilder m_builder { m_prompt };
};

// Gives up root in a child, as BecomeOrdinaryUser does, and checks that the
// ordinary user can still reach `dir`. False when that is not possible here.
bool BecomeOrdinaryUserReaching(const std::string& dir)
{
    // The ordinary user needs search permission on the folder to reach the file in it; without
    // that the test would check something else, so it is skipped.
    return BecomeOrdinaryUser() && ::access(dir.c_str(), X_OK) == 0;
}

TEST_F(CLicenseFileTest, EmptyWindowSavesNothingAndAsksNothing)
{
    // An empty window is saved without a dialog: the empty path stays empty, a given path is not
    // touched, and nothing is created.
    std::string noPath;
    EXPECT_EQ(m_builder.Save(noPath), 1);
    EXPECT_EQ(noPath, "");
    std::string path = m_dir / "empty.dat";
    EXPECT_EQ(m_builder.Save(path), 1);
    EXPECT_EQ(path, m_dir / "empty.dat");
    EXPECT_TRUE(m_prompt.shown.empty());
    EXPECT_TRUE(Listing(m_dir.Path()).empty());
    EXPECT_EQ(m_builder.IsSaved(), 1);
}

TEST_F(CLicenseFileTest, WritesTheWindowTextToANewFile)
{
    AddEntry("alpha");
    AddFloatingEntry("beta");
    // The umask is set only around the Save and restored at once, so other tests keep the usual
    // mask.
    const mode_t oldMask = ::umask(027);
    std::string path = m_dir / "new.lic";
    const int result = m_builder.Save(path);
    ::umask(oldMask);

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(m_prompt.shown.empty());
    EXPECT_EQ(ReadBytes(path), m_builder.GetText());
    // The CRLF line ends reach the file unchanged, as the byte comparison above shows.
    EXPECT_NE(m_builder.GetText().find("\r\n"), std::string::npos);
    EXPECT_EQ(m_builder.IsSaved(), 1);
    // A new file gets the bits the user's umask allows, as any other would.
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Listing(m_dir.Path()), std::set<std::string> { "new.lic" });
}

TEST_F(CLicenseFileTest, AsksForAFileWhenNoPathIsGiven)
{
    AddEntry("alpha");
    const std::string chosen = m_dir / "chosen.dat";
    // The first dialog is cancelled (nullopt), and the second returns the chosen name.
    m_prompt.fileNames = { std::nullopt, chosen };

    std::string path;
    // A cancelled dialog returns 0, leaves the path empty and writes nothing.
    EXPECT_EQ(m_builder.Save(path), 0) << "Cancel";
    EXPECT_EQ(path, "");
    EXPECT_EQ(m_builder.IsSaved(), 0);
    EXPECT_TRUE(Listing(m_dir.Path()).empty());

    EXPECT_EQ(m_builder.Save(path), 1);
    EXPECT_EQ(path, chosen);
    EXPECT_EQ(ReadBytes(chosen), m_builder.GetText());
    EXPECT_EQ(m_builder.IsSaved(), 1);

    // Each Save with no path shows the save dialog with this filter and DAT as the default
    // extension.
    const CFakePrompt::Shown dialog { CFakePrompt::Shown::kSaveDialog, kFilter, "DAT" };
    EXPECT_EQ(m_prompt.shown, (std::vector<CFakePrompt::Shown> { dialog, dialog }));
}

TEST_F(CLicenseFileTest, OverwritesAnExistingFileOnlyOnYes)
{
    AddEntry("alpha");
    std::string path = m_dir / "old.dat";
    WriteBytes(path, "old licence\r\n", 0604);
    // The overwrite question is answered no for the first Save and yes for the second.
    m_prompt.answers = { false, true };

    EXPECT_EQ(m_builder.Save(path), 0);
    EXPECT_EQ(ReadBytes(path), "old licence\r\n");
    EXPECT_EQ(m_builder.IsSaved(), 0);

    EXPECT_EQ(m_builder.Save(path), 1);
    EXPECT_EQ(ReadBytes(path), m_builder.GetText());
    EXPECT_EQ(m_builder.IsSaved(), 1);
    EXPECT_EQ(ModeOf(path), 0604u) << "the old file's permission bits are kept";
    // Only the old name remains, so no working file is left beside it.
    EXPECT_EQ(Listing(m_dir.Path()), std::set<std::string> { "old.dat" });

    EXPECT_EQ(
        m_prompt.Texts(), (std::vector<std::string> { OverwriteText(path), OverwriteText(path) }));
}

TEST_F(CLicenseFileTest, SavingTwiceAsksTheSecondTime)
{
    AddEntry("alpha");
    std::string path = m_dir / "twice.dat";
    // The first Save makes a new file without asking; the second finds it there and asks.
    ASSERT_EQ(m_builder.Save(path), 1);
    EXPECT_TRUE(m_prompt.shown.empty());

    m_prompt.answers = { true };
    EXPECT_EQ(m_builder.Save(path), 1);
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string> { OverwriteText(path) });
    EXPECT_EQ(ReadBytes(path), m_builder.GetText());
}

TEST_F(CLicenseFileTest, SaveAfterANewEntryLeavesOnlyTheNewEntry)
{
    AddFloatingEntry("alpha");
    std::string path = m_dir / "fresh.dat";
    ASSERT_EQ(m_builder.Save(path), 1);

    // After a save the window starts afresh, so this entry's window gets SERVER and DAEMON lines
    // again and the file no longer holds alpha.
    AddFloatingEntry("beta");
    m_prompt.answers = { true };
    ASSERT_EQ(m_builder.Save(path), 1);

    const std::string text = ReadBytes(path);
    EXPECT_EQ(text, m_builder.GetText());
    EXPECT_EQ(text.find("alpha"), std::string::npos);
    EXPECT_EQ(text.rfind("SERVER lic1 ", 0), 0u) << "the fresh window has its own server lines";
}

TEST_F(CLicenseFileTest, ALoadedFileKeepsItsEntriesAcrossSaves)
{
    // What a vendor does who opened a customer's file: add an entry, save,
    // add another, save again. The file keeps everything it held.
    std::string path = m_dir / "customer.lic";
    // The file on disk and the loaded window hold the same text, so each Save overwrites the file
    // with the loaded lines followed by the added entries.
    const std::string held = "FEATURE old acme 1.000 1-jan-0 0 0 HOSTID=ANY \r\n";
    WriteBytes(path, held);
    m_builder.LoadFile(held, std::nullopt);

    AddEntry("alpha");
    m_prompt.answers = { true };
    ASSERT_EQ(m_builder.Save(path), 1);
    AddEntry("beta");
    // Adding an entry after a save makes a loaded window unsaved again.
    EXPECT_EQ(m_builder.IsSaved(), 0);
    m_prompt.answers = { true };
    ASSERT_EQ(m_builder.Save(path), 1);

    const std::string text = ReadBytes(path);
    EXPECT_EQ(text, m_builder.GetText());
    EXPECT_EQ(text.rfind(held, 0), 0u) << text;
    EXPECT_NE(text.find("FEATURE alpha "), std::string::npos) << text;
    EXPECT_NE(text.find("FEATURE beta "), std::string::npos) << text;
    EXPECT_EQ(m_builder.IsSaved(), 1);
}

TEST_F(CLicenseFileTest, RefusesEntriesThatAreNotWritableFiles)
{
    std::filesystem::create_directory(m_dir / "dir");
    std::filesystem::create_directory_symlink("dir", m_dir / "link-to-dir");
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0666), 0);
    // A directory, the same with a trailing slash, a link to a directory, a FIFO and a device each
    // get the not-writable message; none is opened for writing.
    const std::string paths[] = {
        m_dir / "dir",
        m_dir / "dir/",
        m_dir / "link-to-dir",
        m_dir / "fifo",
        "/dev/null",
    };
    AddEntry("alpha");
    for (std::string path : paths) {
        SCOPED_TRACE(path);
        // The record is cleared for each path, so each iteration expects exactly one message.
        m_prompt.shown.clear();
        EXPECT_EQ(m_builder.Save(path), 0);
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string> { NotWritableText(path) });
    }
    EXPECT_EQ(m_builder.IsSaved(), 0);
    // Nothing new appears in the folder or in the directory.
    EXPECT_EQ(Listing(m_dir.Path()), (std::set<std::string> { "dir", "link-to-dir", "fifo" }));
    EXPECT_TRUE(Listing(m_dir / "dir").empty());
}

TEST_F(CLicenseFileTest, RefusesAFileTheUserMayNotWrite)
{
    AddEntry("alpha");
    const std::string path = m_dir / "readonly.dat";
    // The file has no write bit for anyone, and the folder is opened to others so that the
    // ordinary user in the child can reach it.
    WriteBytes(path, "old licence\r\n", 0444);
    ::chmod(m_dir.Path().c_str(), 0755);

    // The child gives up root before saving; the test is skipped where that is not possible.
    const ChildSave saved
        = SaveInChild(path, [&] { return BecomeOrdinaryUserReaching(m_dir.Path()); });
    if (saved.skipped)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(saved.saved, 0);
    EXPECT_EQ(saved.texts, std::vector<std::string> { NotWritableText(path) });
    EXPECT_EQ(ReadBytes(path), "old licence\r\n");
}

// The owner's write bit decides, so a file made read-only is kept even when
// root, who could write it, saves.
TEST_F(CLicenseFileTest, ReadOnlyFilesAreRefusedEvenForRoot)
{
    AddEntry("alpha");
    // In each mode the owner's write bit is clear; 0466 gives write to group and others but not to
    // the owner, and is still refused.
    for (const mode_t mode : { 0400, 0444, 0466 }) {
        SCOPED_TRACE(mode);
        std::string path = m_dir / ("readonly-" + std::to_string(mode) + ".dat");
        WriteBytes(path, "old licence\r\n", mode);
        m_prompt.shown.clear();
        EXPECT_EQ(m_builder.Save(path), 0);
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string> { NotWritableText(path) });
        EXPECT_EQ(ReadBytes(path), "old licence\r\n");
        // A refused save leaves the content and the mode as they were.
        EXPECT_EQ(ModeOf(path), mode);
    }
    EXPECT_EQ(m_builder.IsSaved(), 0);
}

// A path that cannot be looked up is not a missing file: taking it for one
// would skip the question before overwriting whatever it names.
TEST_F(CLicenseFileTest, APathThatCannotBeLookedUpIsReportedNotCreated)
{
    AddEntry("alpha");
    // With the inner folder at mode 0 the ordinary user cannot look the file up, so the error must
    // come back as EACCES rather than as a new file.
    std::filesystem::create_directory(m_dir / "shut");
    WriteBytes(m_dir / "shut/licence.dat", "old licence\r\n", 0666);
    ::chmod((m_dir / "shut").c_str(), 0);
    ::chmod(m_dir.Path().c_str(), 0755);
    const std::string path = m_dir / "shut/licence.dat";

    const ChildSave saved
        = SaveInChild(path, [&] { return BecomeOrdinaryUserReaching(m_dir.Path()); });
    ::chmod((m_dir / "shut").c_str(), 0700);
    if (saved.skipped)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(saved.texts, std::vector<std::string> { CouldNotCreateText(path, EACCES) });
    EXPECT_EQ(ReadBytes(path), "old licence\r\n");
}

// Another user plants a link in a sticky world-writable folder; root saves to
// that name. With fs.protected_symlinks the kernel does not follow the link,
// and the save must fail rather than take the name for a new file and
// overwrite what the link names without asking.
TEST_F(CLicenseFileTest, ALinkPlantedInAStickyFolderIsNotFollowedByRoot)
{
    // The test needs root, and CProtectedSymlinks must report the kernel setting on; otherwise it
    // is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the attack is on root";
    const CProtectedSymlinks protectedLinks;
    if (!protectedLinks.IsOn())
        GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    AddEntry("alpha");
    // The returned path is the planted link's name; the link names a file with the content "root's
    // file".
    std::string planted = PlantLinkInStickyFolder(m_dir.Path());

    const int result = m_builder.Save(planted);

    // The save fails with EACCES, the file the link names keeps its content, and the link stays
    // where it was.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string> { CouldNotCreateText(planted, EACCES) });
    EXPECT_EQ(ReadBytes(m_dir / "victim"), "root's file");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

TEST_F(CLicenseFileTest, CreatesMissingDirectoriesOnlyOnYes)
{
    AddEntry("alpha");
    // A '%' in the path must come out as it stands, not as a format.
    std::string path = m_dir / "a%s/b/c%d/licence.dat";
    // The question about the missing directories is answered no, then yes.
    m_prompt.answers = { false, true };

    EXPECT_EQ(m_builder.Save(path), 0);
    // On no, not even the first missing level is made.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "a%s"));
    EXPECT_EQ(m_builder.IsSaved(), 0);

    EXPECT_EQ(m_builder.Save(path), 1);
    EXPECT_EQ(ReadBytes(path), m_builder.GetText());
    // On yes every missing level is made, and the '%' names come out as written.
    EXPECT_EQ(Listing(m_dir / "a%s/b/c%d"), std::set<std::string> { "licence.dat" });
    EXPECT_EQ(m_prompt.Texts(),
        (std::vector<std::string> { MissingDirectoryText(path), MissingDirectoryText(path) }));
}

TEST_F(CLicenseFileTest, BareFileNameIsWrittenToTheCurrentDirectoryAfterAsking)
{
    AddEntry("alpha");
    // The bare name resolves against the working directory set by `inside` for this test's scope.
    CCurrentDir inside(m_dir.Path());
    std::string path = "bare.dat";
    m_prompt.answers = { false, true };

    EXPECT_EQ(m_builder.Save(path), 0);
    EXPECT_TRUE(Listing(m_dir.Path()).empty());

    EXPECT_EQ(m_builder.Save(path), 1);
    EXPECT_EQ(Listing(m_dir.Path()), std::set<std::string> { "bare.dat" });
    EXPECT_EQ(ReadBytes(m_dir / "bare.dat"), m_builder.GetText());
    // A bare name still gets the missing-directory question, naming the path as given.
    EXPECT_EQ(m_prompt.Texts(),
        (std::vector<std::string> { MissingDirectoryText(path), MissingDirectoryText(path) }));
}

TEST_F(CLicenseFileTest, ReportsADirectoryLevelThatCannotBeMade)
{
    AddEntry("alpha");
    // The level's name holds an escape, which the message shows as such.
    WriteBytes(m_dir / "block\x1b[2J", "a file, not a directory");
    std::string path = m_dir / "block\x1b[2J/sub/licence.dat";
    m_prompt.answers = { true };

    EXPECT_EQ(m_builder.Save(path), 0);
    // The messages show the byte as the four characters \x1b. After the yes, a second message
    // names the level that could not be made.
    EXPECT_EQ(m_prompt.Texts(),
        (std::vector<std::string> { MissingDirectoryText(m_dir / "block\\x1b[2J/sub/licence.dat"),
            "Can't create " + Quoted(m_dir / "block\\x1b[2J/sub/licence.dat") + ": Can't make "
                + (m_dir / "block\\x1b[2J") }));
    EXPECT_EQ(ReadBytes(m_dir / "block\x1b[2J"), "a file, not a directory");
    EXPECT_EQ(m_builder.IsSaved(), 0);
}

TEST_F(CLicenseFileTest, RefusesAPathWithANulByte)
{
    // Cut at the NUL, the path would name this existing file.
    WriteBytes(m_dir / "a", "keep me");
    AddEntry("alpha");
    std::string path = m_dir / "a";
    // The NUL is kept inside the std::string, so the path is six bytes longer than the existing
    // file's.
    path += std::string("\0b.dat", 6);

    EXPECT_EQ(m_builder.Save(path), 0);
    // The message shows the NUL as \x00 and the whole path after it.
    EXPECT_EQ(m_prompt.Texts(),
        std::vector<std::string> { "Sorry, \"" + (m_dir / "a")
            + "\\x00b.dat\" is not a valid path. (Input string contains a NUL byte)" });
    EXPECT_EQ(ReadBytes(m_dir / "a"), "keep me");
    EXPECT_EQ(Listing(m_dir.Path()), std::set<std::string> { "a" });
    EXPECT_EQ(m_builder.IsSaved(), 0);
}

TEST_F(CLicenseFileTest, LongPathsAndMessagesAreNotCut)
{
    // A 5000-byte feature makes the file text long as well as the path.
    AddEntry(std::string(5000, 'f'));
    std::string path = m_dir.Path();
    // Eight 200-byte levels plus a 204-byte name make the path over 1800 bytes beyond the folder,
    // while each part stays short enough to be made.
    for (int level = 0; level < 8; ++level)
        path += "/" + std::string(200, static_cast<char>('a' + level));
    path += "/" + std::string(200, 'z') + ".dat";
    m_prompt.answers = { true };

    EXPECT_EQ(m_builder.Save(path), 1);
    // The whole path appears in the question, uncut.
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string> { MissingDirectoryText(path) });
    EXPECT_EQ(ReadBytes(path), m_builder.GetText());
}

TEST_F(CLicenseFileTest, FollowsSymbolicLinksAndKeepsThem)
{
    AddEntry("alpha");
    std::filesystem::create_directory(m_dir / "links");
    std::filesystem::create_directory(m_dir / "real");
    WriteBytes(m_dir / "real/licence.dat", "old licence\r\n", 0600);
    // Relative targets resolve from the links folder.
    std::filesystem::create_symlink("../real/licence.dat", m_dir / "links/current.dat");
    // A link to a file not there yet makes that file.
    std::filesystem::create_symlink("../real/next.dat", m_dir / "links/next.dat");
    m_prompt.answers = { true };

    std::string linked = m_dir / "links/current.dat";
    EXPECT_EQ(m_builder.Save(linked), 1);
    std::string dangling = m_dir / "links/next.dat";
    EXPECT_EQ(m_builder.Save(dangling), 1);

    // Only the link to an existing file asks; the dangling link makes its target without a
    // question.
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string> { OverwriteText(linked) });
    EXPECT_EQ(ReadBytes(m_dir / "real/licence.dat"), m_builder.GetText());
    // The target keeps its 0600 mode after being overwritten through the link.
    EXPECT_EQ(ModeOf(m_dir / "real/licence.dat"), 0600u);
    EXPECT_EQ(ReadBytes(m_dir / "real/next.dat"), m_builder.GetText());
    // Both names are still links, so the writes went to the targets instead of replacing the
    // links.
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(Listing(m_dir / "links"), (std::set<std::string> { "current.dat", "next.dat" }));
    EXPECT_EQ(Listing(m_dir / "real"), (std::set<std::string> { "licence.dat", "next.dat" }));
}

// The old file must survive every failure whole; the new file must not stay.
class CFailedWriteTest : public CLicenseFileTest {
protected:
    // The 20000-byte entry is larger than both the 1024-byte size limit and the 16k file system
    // used below.
    void SetUp() override
    {
        AddEntry(std::string(20000, 'f'));
        WriteBytes(m_path, m_oldText, 0640);
    }

    // The old file must keep its content and mode, and the folder must hold only its name, with no
    // working file left behind.
    void ExpectOldFileUntouched()
    {
        EXPECT_EQ(ReadBytes(m_path), m_oldText);
        EXPECT_EQ(ModeOf(m_path), 0640u);
        EXPECT_EQ(Listing(m_dir.Path()), std::set<std::string> { "licence.dat" });
    }

    const std::string m_oldText = "FEATURE old acme 1.0 1-jan-0 0 0 HOSTID=DEMO \r\n";
    // This uses m_dir, which belongs to the base class and is built before this member.
    const std::string m_path = m_dir / "licence.dat";
};

TEST_F(CFailedWriteTest, WriteFailureKeepsTheOldFile)
{
    const ChildSave saved = SaveInChild(m_path, [this] {
        // The limit stops the write part way; without the handler the signal
        // it raises would end the child instead of failing the write.
        ::signal(SIGXFSZ, SIG_IGN);
        // A 1024-byte limit stops the 20000-byte write part way, with EFBIG.
        const rlimit limit { 1024, 1024 };
        // The answer is scripted only in the child, so the parent's prompt stays empty for
        // TearDown.
        m_prompt.answers = { true };
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    // Here a skip would mean that setrlimit failed, which this test treats as a failure.
    ASSERT_FALSE(saved.skipped);
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(saved.saved, 0);
    EXPECT_EQ(saved.texts,
        (std::vector<std::string> { OverwriteText(m_path), CouldNotCreateText(m_path, EFBIG) }));
    ExpectOldFileUntouched();
}

TEST_F(CFailedWriteTest, AFullFileSystemKeepsTheOldFile)
{
    const std::string mount = m_dir / "small";
    std::filesystem::create_directory(mount);
    // Mounting needs root; the 16k tmpfs fills up before the 20000-byte text is written.
    if (::geteuid() != 0 || ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=16k") != 0) {
        std::filesystem::remove(mount);
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    std::string path = mount + "/licence.dat";
    WriteBytes(path, m_oldText, 0640);
    m_prompt.answers = { true };

    // The results are read before unmounting, because afterwards the path would name the folder
    // under the mount.
    const int result = m_builder.Save(path);
    const std::optional<std::string> text = ReadBytes(path);
    const std::set<std::string> names = Listing(mount);
    ::umount(mount.c_str());
    std::filesystem::remove(mount);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_prompt.Texts(),
        (std::vector<std::string> { OverwriteText(path), CouldNotCreateText(path, ENOSPC) }));
    EXPECT_EQ(text, m_oldText);
    EXPECT_EQ(names, std::set<std::string> { "licence.dat" });
    EXPECT_EQ(m_builder.IsSaved(), 0);
}

TEST_F(CFailedWriteTest, CreateFailureKeepsTheOldFile)
{
    // A writable file in a directory the user may not write: the new file
    // cannot be made beside it, and the old one must not be emptied instead.
    ::chmod(m_path.c_str(), 0666);
    ::chmod(m_dir.Path().c_str(), 0555);
    const ChildSave saved = SaveInChild(m_path, [this] {
        m_prompt.answers = { true };
        return BecomeOrdinaryUserReaching(m_dir.Path());
    });
    ::chmod(m_dir.Path().c_str(), 0700);
    ::chmod(m_path.c_str(), 0640);
    if (saved.skipped)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(saved.saved, 0);
    EXPECT_EQ(saved.texts,
        (std::vector<std::string> { OverwriteText(m_path), CouldNotCreateText(m_path, EACCES) }));
    ExpectOldFileUntouched();
}

TEST_F(CFailedWriteTest, RenameFailureRemovesTheNewFile)
{
    // The new file's own name is kept short, so it is made and written; only
    // putting it in place under a name too long for the system fails.
    std::string path = m_dir / std::string(300, 'n');

    EXPECT_EQ(m_builder.Save(path), 0);
    EXPECT_EQ(
        m_prompt.Texts(), std::vector<std::string> { CouldNotCreateText(path, ENAMETOOLONG) });
    EXPECT_EQ(m_builder.IsSaved(), 0);
    ExpectOldFileUntouched();
}

TEST_F(CFailedWriteTest, LinkIntoAMissingDirectoryIsReported)
{
    // The file is replaced by a link whose relative target lies in a folder that does not exist.
    std::filesystem::remove(m_path);
    std::filesystem::create_symlink("missing/licence.dat", m_path);
    std::string path = m_path;

    // The missing folder is not offered for creation; the save fails with ENOENT.
    EXPECT_EQ(m_builder.Save(path), 0);
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string> { CouldNotCreateText(path, ENOENT) });
    // The link is kept, and nothing is made beside it.
    EXPECT_TRUE(std::filesystem::is_symlink(m_path));
    EXPECT_EQ(Listing(m_dir.Path()), std::set<std::string> { "licence.dat" });
    EXPECT_EQ(m_builder.IsSaved(), 0);
}

} // namespace
