// Tests of the path utilities: splitting in both syntaxes, joining, and the
// directory test and creation on real directories in a temporary folder.
#include "license/PathUtils.h"

#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Components = std::vector<std::string>;

bool IsDirectory(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PathParts Split(const std::string& text, PathSyntax syntax = kNativePathSyntax)
{
    PathParts parts;
    std::string error;
    EXPECT_EQ(SplitPath(text.c_str(), &parts, error, syntax), 0) << text << ": " << error;
    return parts;
}

struct SplitCase {
    const char* text;
    int drive;
    int rooted;
    Components components;
};

void ExpectSplits(const std::vector<SplitCase>& cases, PathSyntax syntax)
{
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The record starts out holding another path: splitting replaces all of it.
        PathParts parts { 7, 1, 3, { "old", "stale", "parts" } };
        std::string error;
        ASSERT_EQ(SplitPath(c.text, &parts, error, syntax), 0) << error;
        EXPECT_EQ(parts.drive, c.drive);
        EXPECT_EQ(parts.rooted, c.rooted);
        EXPECT_EQ(parts.components, c.components);
        EXPECT_EQ(parts.count, static_cast<int>(c.components.size()));
    }
}

TEST(SplitPathTest, SplitsWindowsPaths)
{
    ExpectSplits(
        {
            { "", -1, 0, {} },
            { "file.dat", -1, 0, { "file.dat" } },
            { "C:\\licenses\\file.dat", 3, 1, { "licenses", "file.dat" } },
            // A drive letter without a backslash after it still counts as rooted.
            { "c:licenses\\file.dat", 3, 1, { "licenses", "file.dat" } },
            { "a:", 1, 1, {} },
            { "Z:\\", 26, 1, {} },
            { "\\licenses\\file.dat", -1, 1, { "licenses", "file.dat" } },
            { "\\", -1, 1, {} },
            // Empty components between, before and after separators are dropped.
            { "C:\\\\\\dir\\\\sub\\\\", 3, 1, { "dir", "sub" } },
            { "dir\\\\file.dat", -1, 0, { "dir", "file.dat" } },
            // A forward slash is an ordinary character in this syntax.
            { "dir/sub\\file.dat", -1, 0, { "dir/sub", "file.dat" } },
            // Only a letter before the colon is a drive.
            { "1:file.dat", -1, 0, { "1:file.dat" } },
            { "?:\\file.dat", -1, 0, { "?:", "file.dat" } },
            { "x:y:z", 24, 1, { "y:z" } },
        },
        PathSyntax::kWindows);
}

TEST(SplitPathTest, SplitsPosixPaths)
{
    ExpectSplits(
        {
            { "", -1, 0, {} },
            { "file.dat", -1, 0, { "file.dat" } },
            { "/", -1, 1, {} },
            { "/var/lib/file.dat", -1, 1, { "var", "lib", "file.dat" } },
            { "dir//sub/", -1, 0, { "dir", "sub" } },
            { "./file.dat", -1, 0, { ".", "file.dat" } },
            // No drive letters and no network form: these are plain names.
            { "C:/dir", -1, 0, { "C:", "dir" } },
            { "C:\\dir\\file.dat", -1, 0, { "C:\\dir\\file.dat" } },
            { "//server/share", -1, 1, { "server", "share" } },
        },
        PathSyntax::kPosix);
}

TEST(SplitPathTest, RefusesMissingInputAndNetworkPaths)
{
    struct RefusedCase {
        const char* text;
        bool withRecord;
        PathSyntax syntax;
        const char* error;
    };
    const RefusedCase cases[] = {
        { "\\\\server\\share\\file.dat", true, PathSyntax::kWindows, "Input string is UNC format" },
        { "\\\\", true, PathSyntax::kWindows, "Input string is UNC format" },
        { nullptr, true, PathSyntax::kWindows, "Input pointer is NULL" },
        { nullptr, true, PathSyntax::kPosix, "Input pointer is NULL" },
        { "file.dat", false, PathSyntax::kWindows, "Input pointer is NULL" },
        { "file.dat", false, PathSyntax::kPosix, "Input pointer is NULL" },
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        PathParts parts;
        std::string error;
        EXPECT_EQ(SplitPath(c.text, c.withRecord ? &parts : nullptr, error, c.syntax), -1);
        EXPECT_EQ(error, c.error);
    }
}

TEST(SplitPathTest, RefusesNulByteInsteadOfCuttingThePath)
{
    const std::string text("/tmp/a\0b.dat", 12);
    for (PathSyntax syntax : { PathSyntax::kPosix, PathSyntax::kWindows }) {
        PathParts parts;
        std::string error;
        EXPECT_EQ(SplitPath(std::string_view(text), &parts, error, syntax), -1);
        EXPECT_EQ(error, "Input string contains a NUL byte");
    }
}

TEST(SplitPathTest, HandlesPathsLongerThanAnyFixedBuffer)
{
    Components components;
    std::string text;
    for (int i = 0; i < 100; ++i) {
        components.push_back(std::string(150, static_cast<char>('a' + i % 26)));
        text += "/" + components.back();
    }
    const PathParts parts = Split(text, PathSyntax::kPosix);
    EXPECT_EQ(parts.components, components);
    EXPECT_EQ(JoinPath(parts, PathSyntax::kPosix), text);
}

TEST(JoinPathTest, JoinsTheFirstCountComponents)
{
    struct JoinCase {
        PathSyntax syntax;
        const char* text;
        int count;
        const char* joined;
    };
    const JoinCase cases[] = {
        { PathSyntax::kWindows, "c:licenses\\file.dat", 1, "C:\\licenses" },
        { PathSyntax::kWindows, "c:file.dat", 0, "C:\\" },
        { PathSyntax::kWindows, "\\a\\\\b\\c", 2, "\\a\\b" },
        { PathSyntax::kWindows, "a\\b", 0, "" },
        { PathSyntax::kWindows, "a\\b", 2, "a\\b" },
        { PathSyntax::kPosix, "/a//b/c/", 3, "/a/b/c" },
        { PathSyntax::kPosix, "/file.dat", 0, "/" },
        { PathSyntax::kPosix, "a/b", 1, "a" },
        // A count outside the components names what there is.
        { PathSyntax::kPosix, "a/b", 9, "a/b" },
        { PathSyntax::kPosix, "/a/b", -1, "/" },
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.text);
        PathParts parts = Split(c.text, c.syntax);
        parts.count = c.count;
        EXPECT_EQ(JoinPath(parts, c.syntax), c.joined);
    }
}

class CDirectoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(m_dir / "dir");
        WriteBytes(m_dir / "file", "not a directory");
        std::filesystem::create_directory_symlink("dir", m_dir / "link-to-dir");
    }

    CTempDir m_dir;
};

TEST_F(CDirectoryTest, DirectoryMissingFindsOnlyDirectories)
{
    struct MissingCase {
        std::string path;
        int missing;
    };
    const MissingCase cases[] = {
        { m_dir.Path(), 0 },
        { m_dir / "dir", 0 },
        { m_dir / "dir/", 0 },
        { m_dir / "link-to-dir", 0 },
        { m_dir / "absent", 1 },
        { m_dir / "dir/absent", 1 },
        { m_dir / "file", 1 },
        { m_dir / "file/below", 1 },
        { "/", 0 },
        // Relative paths are looked up from the current directory.
        { "dir", 0 },
        { "absent", 1 },
        // An empty path names no directory at all.
        { "", 1 },
    };
    CCurrentDir inside(m_dir.Path());
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DirectoryMissing(Split(c.path)) != 0, c.missing != 0);
    }
}

TEST_F(CDirectoryTest, MakeDirectoriesCreatesEveryMissingLevel)
{
    struct MakeCase {
        std::string path;
        int leftOut; // components at the end that the record does not name
        std::vector<std::string> created;
        std::vector<std::string> notCreated;
    };
    const MakeCase cases[] = {
        { m_dir / "a/b/c", 0, { m_dir / "a", m_dir / "a/b", m_dir / "a/b/c" }, {} },
        { m_dir / "dir/new", 0, { m_dir / "dir/new" }, {} },
        { m_dir / "link-to-dir/via-link", 0, { m_dir / "dir/via-link" }, {} },
        // The record names the directory of a file: the file's own name is left alone.
        { m_dir / "d1/d2/file.dat", 1, { m_dir / "d1/d2" }, { m_dir / "d1/d2/file.dat" } },
        { "nothing", 1, {}, { m_dir / "nothing" } },
        // Relative records grow from the current directory.
        { "rel/sub", 0, { m_dir / "rel/sub" }, {} },
    };
    CCurrentDir inside(m_dir.Path());
    for (const MakeCase& c : cases) {
        SCOPED_TRACE(c.path);
        PathParts parts = Split(c.path);
        parts.count -= c.leftOut;
        std::string error;
        EXPECT_EQ(MakeDirectories(&parts, error), 0) << error;
        for (const std::string& path : c.created)
            EXPECT_TRUE(IsDirectory(path)) << path;
        for (const std::string& path : c.notCreated)
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
}

TEST_F(CDirectoryTest, MakeDirectoriesNamesTheLevelThatCannotBeMade)
{
    struct FailCase {
        std::string path;
        std::string error;
        std::vector<std::string> kept; // levels made before the failure stay
    };
    const std::string longName(300, 'x'); // longer than any file name may be
    const FailCase cases[] = {
        { m_dir / "file/sub", "Can't make " + (m_dir / "file"), {} },
        { m_dir / "dir/file-below/x", "Can't make " + (m_dir / "dir/file-below"), {} },
        { m_dir / "new1/new2/" + longName + "/last",
            "Can't make " + (m_dir / "new1/new2/" + longName),
            { m_dir / "new1", m_dir / "new1/new2" } },
    };
    WriteBytes(m_dir / "dir/file-below", "");
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.path);
        const PathParts parts = Split(c.path);
        std::string error;
        EXPECT_EQ(MakeDirectories(&parts, error), -1);
        EXPECT_EQ(error, c.error);
        for (const std::string& path : c.kept)
            EXPECT_TRUE(IsDirectory(path)) << path;
    }
    // The file that stood in the way is untouched.
    std::ifstream in(m_dir / "file", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a directory");

    std::string error;
    EXPECT_EQ(MakeDirectories(nullptr, error), -1);
    EXPECT_EQ(error, "Input pointer is NULL");
}

TEST_F(CDirectoryTest, MakeDirectoriesBuildsDeepLongPaths)
{
    // Far beyond the few hundred characters a fixed buffer would hold, and
    // still within what the system accepts for one path.
    std::string path = m_dir.Path();
    for (int level = 0; level < 12; ++level)
        path += "/" + std::string(200, static_cast<char>('a' + level));
    const PathParts parts = Split(path);
    std::string error;
    ASSERT_TRUE(DirectoryMissing(parts));
    EXPECT_EQ(MakeDirectories(&parts, error), 0) << error;
    EXPECT_FALSE(DirectoryMissing(parts));
    EXPECT_TRUE(IsDirectory(path));
}

} // namespace
