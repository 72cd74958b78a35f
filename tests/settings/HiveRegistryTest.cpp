// The hive file registry on real files: handles and their access, what the
// first write creates, saving from two processes at once, and hives that are
// damaged or out of reach staying exactly as they are.
#include "settings/HiveRegistry.h"

#include "form/StoredForm.h"
#include "settings/HiveFormat.h"
#include "settings/SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Exactly what one save of "Version" into an empty configuration home writes: each level above
// Pellam32 gets its own key line with no values, and the data "2.5" plus its NUL is written as
// quoted text.
const std::string kExpectedFirstSave
    = "REGEDIT4\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software]\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.]\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\n"
      "\"Version\"=\"2.5\"\n"
      "\n";

// Stores one text value through the form's store, as `settings set` does.
Result<void> SetOne(IRegistry& registry, const std::string& name, const std::string& text)
{
    // Wraps the single value in a one-element list, so each call is one separate save through the
    // form's store.
    return SetStoredValues(registry, { StoredValue { name, text } });
}

// Members initialize in declaration order, so m_dir must stay above m_registry, whose initializer
// reads m_dir.HivePath().
class HiveRegistryTest : public ::testing::Test {
protected:
    // Opens or creates the program's key level by level, closing each parent.
    // When `fails`, a level must fail to open, and m_lastError says why.
    RegKey OpenProgramKey(bool forSetting, bool fails = false)
    {
        // Starts from the predefined machine handle and walks down one level at a time.
        RegKey current = RegKey::kLocalMachine;
        for (const char* level : { "Software", "Harwick Software Inc.", "Pellam32" }) {
            // CreateKey yields Result<RegKey> and OpenKey yields Result<optional<RegKey>>; Found
            // lifts the first into the second's shape so both branches share one type, and only
            // OpenKey can report a missing level as an empty optional.
            Result<std::optional<RegKey>> next = forSetting
                ? Found(m_registry.CreateKey(current, level))
                : m_registry.OpenKey(current, level);
            // The parent is closed as soon as its child is obtained, on success or failure, so
            // only the last level's handle is left for the caller to close.
            m_registry.CloseKey(current);
            // A failed Result, as opposed to a missing key, is the path a test that passes `fails`
            // expects; the message is kept in m_lastError for the test to check.
            if (!next) {
                EXPECT_TRUE(fails) << FailureText(next.failure());
                m_lastError = FailureText(next.failure());
                return RegKey::kNone;
            }
            // Only the querying walk can land here, since Found wraps every created key in a
            // filled optional.
            EXPECT_TRUE(next->has_value()) << level << " is missing";
            if (!next->has_value())
                return RegKey::kNone;
            // The child becomes the parent for the next level.
            current = **next;
        }
        // Reaching the end means all three levels opened, which a test expecting a failure counts
        // as an error.
        EXPECT_FALSE(fails);
        return current;
    }

    // Passes a failure through unchanged and wraps a created handle in a filled optional.
    static Result<std::optional<RegKey>> Found(Result<RegKey> key)
    {
        if (!key)
            return key.failure();
        return std::optional<RegKey>(*key);
    }

    // A fresh fixture, and so a fresh configuration home, is built for each test.
    CConfigHome m_dir;
    CHiveRegistry m_registry { m_dir.HivePath() };
    // Holds the message of the last failed level, for the tests that pass `fails`.
    std::string m_lastError;
};

} // namespace

// Opening a key when no hive exists succeeds with an empty optional, and the read does not create
// the hive's directory.
TEST_F(HiveRegistryTest, FirstRunFindsNothingAndCreatesNothing)
{
    const Result<std::optional<RegKey>> key = m_registry.OpenKey(RegKey::kLocalMachine, "Software");
    ASSERT_TRUE(key) << ErrorOf(key);
    EXPECT_FALSE(key->has_value());
    EXPECT_FALSE(std::filesystem::exists(m_dir.HiveDir()));
}

TEST_F(HiveRegistryTest, FirstWriteCreatesDirectoryFileAndEveryLevel)
{
    RegKey key = OpenProgramKey(true);
    // The length 4 takes in the terminating NUL; without it the format writes a string as hex(1)
    // bytes rather than quoted text.
    const Result<void> set = m_registry.SetValue(key, "Version", kRegSz, std::string("2.5", 4));
    ASSERT_TRUE(set) << ErrorOf(set);
    // The file is checked only after the handle is closed; changes are held back, as the later
    // FlushKey test shows.
    m_registry.CloseKey(key);

    EXPECT_EQ(ReadFileBytes(m_dir.HivePath()), kExpectedFirstSave);
    // Only the hive and its lock file: no new file left behind.
    EXPECT_EQ(
        FilesIn(m_dir.HiveDir()), (std::vector<std::string> { "system.reg", "system.reg.lock" }));
    struct stat info { };
    ASSERT_EQ(::stat(m_dir.HiveDir().c_str(), &info), 0);
    // The directory is made private to its owner (0700) and the hive is 0600.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(m_dir.HivePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Creating the levels again, in another letter case, adds nothing.
    const Result<RegKey> again = m_registry.CreateKey(RegKey::kLocalMachine, "SOFTWARE");
    ASSERT_TRUE(again) << ErrorOf(again);
    m_registry.CloseKey(*again);
    EXPECT_EQ(ReadFileBytes(m_dir.HivePath()), kExpectedFirstSave);
}

TEST_F(HiveRegistryTest, HandlesCarryTheirAccess)
{
    RegKey setKey = OpenProgramKey(true);
    ASSERT_TRUE(m_registry.SetValue(setKey, "Version", kRegSz, std::string("2.5", 4)));
    // Flushed while setKey stays open, so `before` holds what is stored before the refused calls
    // below.
    const Result<void> flushed = m_registry.FlushKey(setKey);
    ASSERT_TRUE(flushed) << ErrorOf(flushed);
    const std::string before = ReadFileBytes(m_dir.HivePath());

    // Opened for setting: no querying.
    char buffer[16];
    // A handle from CreateKey counts as opened for setting and refuses every query, enumeration
    // included.
    const Result<std::optional<std::size_t>> setSize = m_registry.QueryValueSize(setKey, "Version");
    EXPECT_NE(ErrorOf(setSize).find("opened for setting"), std::string::npos) << ErrorOf(setSize);
    EXPECT_FALSE(m_registry.QueryValue(setKey, "Version", buffer, sizeof buffer));
    EXPECT_FALSE(m_registry.EnumValue(setKey, 0));
    m_registry.CloseKey(setKey);

    // Opened for querying: no setting, no creating below it.
    RegKey queryKey = OpenProgramKey(false);
    const Result<void> refused
        = m_registry.SetValue(queryKey, "Version", kRegSz, std::string("9", 2));
    EXPECT_NE(ErrorOf(refused).find("opened for querying"), std::string::npos) << ErrorOf(refused);
    EXPECT_FALSE(m_registry.CreateKey(queryKey, "Child"));
    const Result<std::optional<std::size_t>> size = m_registry.QueryValueSize(queryKey, "Version");
    ASSERT_TRUE(size) << ErrorOf(size);
    // Four bytes: "2.5" and its NUL.
    EXPECT_EQ(*size, std::optional<std::size_t>(4));
    const Result<std::optional<std::size_t>> missing
        = m_registry.QueryValueSize(queryKey, "Missing");
    ASSERT_TRUE(missing) << ErrorOf(missing);
    // A missing value is a success with no size, not a failure.
    EXPECT_FALSE(missing->has_value());

    // A buffer too small for the data is refused rather than cut short.
    EXPECT_FALSE(m_registry.QueryValue(queryKey, "Version", buffer, 3));
    // After this both handles are closed; the calls below must fail and leave the file as it was.
    m_registry.CloseKey(queryKey);

    // A closed handle does nothing.
    EXPECT_FALSE(m_registry.QueryValueSize(queryKey, "Version"));
    EXPECT_FALSE(m_registry.SetValue(setKey, "Version", kRegSz, std::string("9", 2)));
    EXPECT_EQ(ReadFileBytes(m_dir.HivePath()), before);
}

TEST_F(HiveRegistryTest, NamesThatWouldBreakTheFileAreRefused)
{
    // An empty name, the key separator, a line feed, a carriage return, an embedded NUL and a byte
    // that is not UTF-8; each is refused by both CreateKey and OpenKey, and no hive file appears.
    for (std::string name : { std::string(""), std::string("a\\b"), std::string("a\nb"),
             std::string("a\rb"), std::string("a\0b", 3), std::string("\xff") }) {
        SCOPED_TRACE(::testing::PrintToString(name));
        EXPECT_FALSE(m_registry.CreateKey(RegKey::kLocalMachine, name));
        EXPECT_FALSE(m_registry.OpenKey(RegKey::kLocalMachine, name));
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.HivePath()));

    // A refused name drops the changes held back with it, so that a save of
    // several values is stored whole or not at all; the next one starts anew.
    RegKey key = OpenProgramKey(true);
    // One good change followed by two refused ones: FlushKey reports the first refusal (the NUL),
    // the good change is dropped with it, and the hive is still not created.
    ASSERT_TRUE(m_registry.SetValue(key, "Version", kRegSz, std::string("2.0", 4)));
    for (std::string name : { std::string("a\0b", 3), std::string("caf\xe9") })
        EXPECT_FALSE(m_registry.SetValue(key, name, kRegSz, std::string("x", 2)));
    EXPECT_EQ(ErrorOf(m_registry.FlushKey(key)),
        "nothing was saved, as one of the changes was refused: a value name cannot hold a NUL");
    m_registry.CloseKey(key);
    EXPECT_FALSE(std::filesystem::exists(m_dir.HivePath()));

    key = OpenProgramKey(true);
    // A new handle starts with no refusal pending, so this save gives the same file as a first
    // save.
    ASSERT_TRUE(m_registry.SetValue(key, "Version", kRegSz, std::string("2.5", 4)));
    m_registry.CloseKey(key);
    EXPECT_EQ(ReadFileBytes(m_dir.HivePath()), kExpectedFirstSave);
}

TEST_F(HiveRegistryTest, AWriteChangesOnlyItsOwnValue)
{
    // Written by hand or by another program: CR LF, other keys, other types.
    WriteFileBytes(m_dir.HivePath(),
        "REGEDIT4\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
        "\"Count\"=dword:0000002a\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\r\n"
        "\"version\"=\"1.000\"\r\n"
        "\"Blob\"=hex:de,ad\r\n");
    ::chmod(m_dir.HivePath().c_str(), 0640);
    RegKey key = OpenProgramKey(true);
    // "VERSION" matches the stored "version" regardless of letter case; the old spelling is kept
    // and "Vendor Name" is appended after "Blob". CR LF endings are written back as LF.
    ASSERT_TRUE(m_registry.SetValue(key, "VERSION", kRegSz, std::string("2.0", 4)));
    ASSERT_TRUE(m_registry.SetValue(key, "Vendor Name", kRegSz, std::string("Acme", 5)));
    m_registry.CloseKey(key);

    // The levels that existed only through the key below them get their lines
    // in front of it; the value keeps the spelling of its name.
    EXPECT_EQ(ReadFileBytes(m_dir.HivePath()),
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
        "\"Count\"=dword:0000002a\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\n"
        "\"version\"=\"2.0\"\n"
        "\"Blob\"=hex:de,ad\n"
        "\"Vendor Name\"=\"Acme\"\n"
        "\n");
    struct stat info { };
    ASSERT_EQ(::stat(m_dir.HivePath().c_str(), &info), 0);
    // The 0640 set before the save survives it.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A walk by place gives each value once, in stored order with its type and
// data, from the file as it stood when the handle was opened.
TEST_F(HiveRegistryTest, ValuesAreWalkedInStoredOrder)
{
    // "VERSION" repeats "Version" in another letter case: the later data takes the first one's
    // place and spelling, so three values remain.
    WriteFileBytes(m_dir.HivePath(),
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\n"
        "\"Version\"=\"1.0\"\n"
        "\"Count\"=dword:0000002a\n"
        "@=hex:de,ad\n"
        "\"VERSION\"=\"2.0\"\n");
    // This handle is opened for querying before "Added" is saved, so its walk reads the earlier
    // file.
    RegKey key = OpenProgramKey(false);
    // Changed after the handle was opened: the walk does not see it.
    const Result<void> added = SetOne(m_registry, "Added", "x");
    ASSERT_TRUE(added) << ErrorOf(added);

    // The dword 42 is stored as four little-endian bytes (2a 00 00 00), and the default value has
    // the empty name.
    const std::vector<HiveValue> expected = { { "Version", kRegSz, std::string("2.0", 4) },
        { "Count", kRegDword, std::string("\x2a\0\0\0", 4) }, { "", kRegBinary, "\xde\xad" } };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Result<std::optional<RegValue>> value = m_registry.EnumValue(key, i);
        ASSERT_TRUE(value) << ErrorOf(value);
        ASSERT_TRUE(value->has_value());
        EXPECT_EQ((*value)->name, expected[i].name);
        EXPECT_EQ((*value)->type, expected[i].type);
        EXPECT_EQ((*value)->data, expected[i].data);
    }
    // An index past the last value is a success with no value, not a failure.
    const Result<std::optional<RegValue>> past = m_registry.EnumValue(key, 3);
    ASSERT_TRUE(past) << ErrorOf(past);
    EXPECT_FALSE(past->has_value());
    m_registry.CloseKey(key);

    // A key that exists only through the keys below it has no values.
    const Result<std::optional<RegKey>> software
        = m_registry.OpenKey(RegKey::kLocalMachine, "Software");
    // Software has no key line of its own, yet it opens because a key below it exists.
    ASSERT_TRUE(software && software->has_value()) << ErrorOf(software);
    const Result<std::optional<RegValue>> none = m_registry.EnumValue(**software, 0);
    ASSERT_TRUE(none) << ErrorOf(none);
    EXPECT_FALSE(none->has_value());
    m_registry.CloseKey(**software);
}

// Two processes each save hundreds of values at the same moment, every one
// through a store object of its own as the program does.
TEST_F(HiveRegistryTest, TwoProcessesSavingAtOnceLoseNothing)
{
    // Two children with 200 values each, 400 in all.
    constexpr int kValuesEach = 200;
    int startPipe[2];
    // The pipe is the start gate: both children block in read until the parent closes every write
    // end, when read returns at end of file for both at once.
    ASSERT_EQ(::pipe(startPipe), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child closes its own copy of the write end; otherwise the read would never see end
        // of file.
        if (pid == 0) {
            ::close(startPipe[1]);
            char ignored;
            // Both wait here until the parent lets them go together.
            [[maybe_unused]] ssize_t got = ::read(startPipe[0], &ignored, 1);
            // Each child builds its own registry after the fork, so nothing is shared but the file
            // and its lock.
            CHiveRegistry registry(m_dir.HivePath());
            // The child leaves with _exit, so nothing registered in the parent, the test framework
            // included, runs in it.
            int failures = 0;
            for (int i = 0; i < kValuesEach; ++i) {
                // Names run "P0 0" to "P1 199", each unique across both children.
                std::string name = "P" + std::to_string(child) + " " + std::to_string(i);
                if (!SetOne(registry, name, "text " + name))
                    ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(startPipe[0]);
    ::close(startPipe[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Any failed save in a child shows up as exit status 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // The hive must still parse after the interleaved saves.
    const Result<Hive> hive = ParseHive(ReadFileBytes(m_dir.HivePath()), m_dir.HivePath());
    ASSERT_TRUE(hive) << ErrorOf(hive);
    const Result<std::vector<StoredValue>> listed = ListStoredValues(m_registry);
    ASSERT_TRUE(listed) << ErrorOf(listed);
    const std::vector<StoredValue>& values = *listed;
    ASSERT_EQ(values.size(), std::size_t(2 * kValuesEach));
    std::vector<int> seen(2 * kValuesEach, 0);
    for (const StoredValue& value : values) {
        EXPECT_EQ(value.text, "text " + value.name);
        // The second character is the child's digit and the index starts after "Px "; "P1 37"
        // gives child 1, index 37 and slot 237.
        int child = value.name[1] - '0';
        int index = std::stoi(value.name.substr(3));
        ++seen.at(std::size_t(child * kValuesEach + index));
    }
    // Every slot seen exactly once: nothing was lost and nothing was stored twice.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 2 * kValuesEach);
    // No temporary file is left beside the hive.
    EXPECT_EQ(
        FilesIn(m_dir.HiveDir()), (std::vector<std::string> { "system.reg", "system.reg.lock" }));
}

TEST_F(HiveRegistryTest, DamagedHiveIsNeverRewritten)
{
    const std::string good = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Harwick Software "
                             "Inc.\\Pellam32]\n\"Version\"=\"2.0\"\n";
    struct Case {
        std::string name;
        std::string bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        { "wrong first line", "REGEDIT5\n" + good.substr(9), "1: " },
        { "cut-off line", good.substr(0, good.size() - 3), "4: " },
        { "binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "1: " },
        { "not UTF-8", good + "\"Vendor Name\"=\"Caf\xe9\"\n", "5: " },
        { "empty file", "", "1: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(m_dir.HivePath(), c.bytes);

        // Reads find nothing and say why; writes fail the same way.
        RegKey key = OpenProgramKey(false, true);
        EXPECT_EQ(key, RegKey::kNone);
        // Each refusal starts with the hive path, then the line number and a colon.
        EXPECT_EQ(m_lastError.rfind(m_dir.HivePath() + ":" + c.reason, 0), 0u) << m_lastError;
        key = OpenProgramKey(true, true);
        EXPECT_EQ(key, RegKey::kNone);
        EXPECT_EQ(m_lastError.rfind(m_dir.HivePath() + ":" + c.reason, 0), 0u) << m_lastError;
        const Result<void> set = SetOne(m_registry, "Version", "3.0");
        EXPECT_EQ(ErrorOf(set).rfind(m_dir.HivePath() + ":" + c.reason, 0), 0u) << ErrorOf(set);

        EXPECT_EQ(ReadFileBytes(m_dir.HivePath()), c.bytes);
        // Not even the lock file is created for a damaged hive.
        EXPECT_EQ(FilesIn(m_dir.HiveDir()), (std::vector<std::string> { "system.reg" }));
    }
}

TEST_F(HiveRegistryTest, DirectoryInTheHivesPlaceIsLeftAlone)
{
    // A directory where the hive file should be.
    std::filesystem::create_directories(m_dir.HivePath());
    OpenProgramKey(false, true);
    EXPECT_EQ(
        m_lastError, m_dir.HivePath() + ": not a regular file, so it cannot hold the settings");
    OpenProgramKey(true, true);
    // The setting walk only has to name the path; its exact message is not fixed here.
    EXPECT_NE(m_lastError.find(m_dir.HivePath()), std::string::npos) << m_lastError;
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.HivePath()));
    // The directory stays empty: nothing is written into it.
    EXPECT_TRUE(FilesIn(m_dir.HivePath()).empty());
}

TEST_F(HiveRegistryTest, FileInTheDirectorysPlaceIsLeftAlone)
{
    // A regular file where the hive's directory should be; m_lastError holds the message from the
    // second, setting walk.
    WriteFileBytes(m_dir.HiveDir(), "mine");
    OpenProgramKey(false, true);
    OpenProgramKey(true, true);
    EXPECT_EQ(
        m_lastError, m_dir.HiveDir() + ": not a directory, so the settings cannot be kept in it");
    EXPECT_EQ(ReadFileBytes(m_dir.HiveDir()), "mine");
}

TEST_F(HiveRegistryTest, ReadOnlyHiveIsReadButNotWritten)
{
    // Skipped as root, since root's writes are not stopped by permission bits; the root case is
    // checked elsewhere.
    SKIP_WHEN_ROOT();
    ASSERT_TRUE(SetOne(m_registry, "Version", "2.0"));
    ASSERT_EQ(::chmod(m_dir.HivePath().c_str(), 0444), 0);
    const std::string before = ReadFileBytes(m_dir.HivePath());

    const Result<void> set = SetOne(m_registry, "Version", "3.0");
    EXPECT_EQ(ErrorOf(set).rfind(m_dir.HivePath() + ": cannot be written: ", 0), 0u)
        << ErrorOf(set);
    EXPECT_EQ(ReadFileBytes(m_dir.HivePath()), before);
    // A read-only hive can still be listed.
    const Result<std::vector<StoredValue>> values = ListStoredValues(m_registry);
    ASSERT_TRUE(values) << ErrorOf(values);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ((*values)[0].text, "2.0");
}

TEST_F(HiveRegistryTest, UnreadableHiveIsNeitherReadNorReplaced)
{
    SKIP_WHEN_ROOT();
    ASSERT_TRUE(SetOne(m_registry, "Version", "2.0"));
    // Mode 0 makes the hive unreadable to its owner.
    ASSERT_EQ(::chmod(m_dir.HivePath().c_str(), 0), 0);

    OpenProgramKey(false, true);
    EXPECT_EQ(m_lastError, m_dir.HivePath() + ": cannot be read: " + std::strerror(EACCES));
    // The write fails too; the mode is restored afterwards so the test can read the file back.
    EXPECT_FALSE(SetOne(m_registry, "Version", "3.0"));
    ::chmod(m_dir.HivePath().c_str(), 0600);
    EXPECT_NE(ReadFileBytes(m_dir.HivePath()).find("\"2.0\""), std::string::npos);
}

TEST_F(HiveRegistryTest, ReadOnlyDirectoryGetsNothingCreated)
{
    SKIP_WHEN_ROOT();
    std::filesystem::create_directories(m_dir.HiveDir());
    // Without write permission on the directory the lock file cannot be made, so the failure names
    // the lock path and nothing is created.
    ASSERT_EQ(::chmod(m_dir.HiveDir().c_str(), 0500), 0);
    Result<void> set = SetOne(m_registry, "Version", "3.0");
    EXPECT_EQ(
        ErrorOf(set).rfind(m_dir.HiveDir() + "/system.reg.lock: cannot take the lock: ", 0), 0u)
        << ErrorOf(set);
    EXPECT_TRUE(FilesIn(m_dir.HiveDir()).empty());

    // The configuration home itself out of reach: no level is made.
    ::chmod(m_dir.HiveDir().c_str(), 0700);
    // The empty directory is removed and its parent made read-only, so creating the directory
    // fails with EACCES.
    std::filesystem::remove(m_dir.HiveDir());
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0500), 0);
    set = SetOne(m_registry, "Version", "3.0");
    EXPECT_EQ(
        ErrorOf(set), m_dir.HiveDir() + ": cannot create the directory: " + std::strerror(EACCES));
    ::chmod(m_dir.Path().c_str(), 0700);
    EXPECT_FALSE(std::filesystem::exists(m_dir.HiveDir()));
}

TEST(DefaultHivePath, FollowsTheConfigurationHome)
{
    struct Case {
        std::optional<std::string> configHome;
        std::string home;
        std::string expected;
    };
    // An absolute XDG_CONFIG_HOME is used with any trailing slash dropped; a relative, empty or
    // unset one falls back to HOME/.config.
    const std::vector<Case> cases = {
        { "/x/cfg", "/h", "/x/cfg/pellam32/system.reg" },
        { "/x/cfg/", "/h", "/x/cfg/pellam32/system.reg" },
        { "relative/cfg", "/h", "/h/.config/pellam32/system.reg" },
        { "", "/h", "/h/.config/pellam32/system.reg" },
        { std::nullopt, "/h", "/h/.config/pellam32/system.reg" },
    };
    // The old values are copied out before the loop, as setenv may overwrite the string getenv
    // returned; they are restored after it.
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> oldConfig
        = savedConfig ? std::optional<std::string>(savedConfig) : std::nullopt;
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configHome.value_or("(unset)"));
        if (c.configHome)
            ::setenv("XDG_CONFIG_HOME", c.configHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("HOME", c.home.c_str(), 1);
        EXPECT_EQ(DefaultHivePath(), c.expected);
    }
    if (oldConfig)
        ::setenv("XDG_CONFIG_HOME", oldConfig->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", oldHome.c_str(), 1);
}
