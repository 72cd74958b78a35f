// Reading files whole: what is and is not read, that nothing waits on a FIFO,
// and the mapped input of the command line.
#include "io/FileRead.h"

#include "io/Directories.h"
#include "io/IoTestSupport.h"

#include <fcntl.h>

#include <cstring>
#include <sstream>

namespace {

class FileReadTest : public ::testing::Test {
protected:
    CTempDir m_dir;
};

TEST_F(FileReadTest, ReadsARegularFileWholeAndTakesAMissingOneForNone)
{
    std::string big(300000, 'x');
    big[1234] = '\0';
    WriteBytes(m_dir / "big", big);
    WriteBytes(m_dir / "empty", "");

    EXPECT_EQ(ReadFileIfPresent(m_dir / "big").value(), big);
    EXPECT_EQ(ReadFileIfPresent(m_dir / "empty").value(), "");

    const Result<std::optional<std::string>> missing = ReadFileIfPresent(m_dir / "missing");
    ASSERT_TRUE(missing) << missing.reason();
    EXPECT_FALSE(missing->has_value());
}

// None of these may be read as settings, and a FIFO with no writer must not
// hold the reader up: the child is ended by an alarm if it waits.
TEST_F(FileReadTest, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(m_dir / "dir");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        { m_dir / "fifo", "not a regular file" },
        { m_dir / "dir", std::strerror(EISDIR) },
        { "/dev/null", "not a regular file" },
        { m_dir / std::string("a\0b", 3), std::strerror(EINVAL) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const int status = RunInChild([&] {
            const Result<std::optional<std::string>> present = ReadFileIfPresent(c.path);
            return !present && present.reason() == c.reason ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
    }
}

// "No permission" is a failure, never taken for a missing file.
TEST_F(FileReadTest, AFolderOutOfReachIsAFailureNotAMissingFile)
{
    std::filesystem::create_directory(m_dir / "closed");
    WriteBytes(m_dir / "closed/settings", "secret");
    ::chmod((m_dir / "closed").c_str(), 0);
    ::chmod(m_dir.Path().c_str(), 0755);
    const int status = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return kChildSkipped;
        const Result<std::optional<std::string>> read
            = ReadFileIfPresent(m_dir / "closed/settings");
        return !read && read.reason() == std::strerror(EACCES) ? 0 : 1;
    });
    ::chmod((m_dir / "closed").c_str(), 0700);
    if (status == kChildSkipped)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(status, 0);
}

TEST_F(FileReadTest, InputMapsARegularFileAndReadsAPipe)
{
    const std::string text = "{\"feature\":\"a\"}\n{\"feature\":\"b\"}\n";
    WriteBytes(m_dir / "input.jsonl", text);
    WriteBytes(m_dir / "empty.jsonl", "");
    std::istringstream noStandardInput;

    Result<CInputText> mapped = OpenInput(m_dir / "input.jsonl", noStandardInput);
    ASSERT_TRUE(mapped) << mapped.reason();
    EXPECT_EQ(mapped->Text(), text);
    // Moving hands the mapping over whole.
    CInputText moved = std::move(*mapped);
    EXPECT_EQ(moved.Text(), text);

    Result<CInputText> empty = OpenInput(m_dir / "empty.jsonl", noStandardInput);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Text(), "");

    // A pipe, named as a process substitution would name it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), ssize_t(text.size()));
    ::close(ends[1]);
    Result<CInputText> piped
        = OpenInput("/proc/self/fd/" + std::to_string(ends[0]), noStandardInput);
    ::close(ends[0]);
    ASSERT_TRUE(piped) << piped.reason();
    EXPECT_EQ(piped->Text(), text);

    const Result<CInputText> dir = OpenInput(m_dir.Path(), noStandardInput);
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.reason(), std::strerror(EISDIR));
    const Result<CInputText> missing = OpenInput(m_dir / "missing", noStandardInput);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.reason(), std::strerror(ENOENT));

    // "-" is the standard input the caller hands over, read whole.
    std::istringstream standardInput(text);
    Result<CInputText> dash = OpenInput("-", standardInput);
    ASSERT_TRUE(dash) << dash.reason();
    EXPECT_EQ(dash->Text(), text);
}

TEST_F(FileReadTest, MakesEveryMissingLevelAndNamesTheOneThatCannotBe)
{
    const std::string deep = m_dir / "a/b//c/";
    ASSERT_TRUE(MakeDirectories(deep, 0700));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "a/b/c"));
    EXPECT_EQ(ModeOf(m_dir / "a/b"), 0700u);
    EXPECT_TRUE(MakeDirectories(deep, 0700)) << "levels already there are fine";

    WriteBytes(m_dir / "a/file", "in the way");
    std::string level;
    const Result<void> blocked = MakeDirectories(m_dir / "a/file/d", 0700, &level);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.reason(), std::strerror(ENOTDIR));
    EXPECT_EQ(level, m_dir / "a/file");
    EXPECT_EQ(ReadBytes(m_dir / "a/file"), "in the way");
}

} // namespace
