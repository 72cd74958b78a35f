// The settings store on a real hive: opening level by level, read-only and
// write-only stores, texts that outlive further reads, values of other types,
// the key path limit and the defaults table.
#include "settings/RegSettings.h"

#include "settings/HiveRegistry.h"
#include "settings/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Passes every call on to a real registry, keeps count of the handles it has
// handed out and not yet had back, and can refuse one chosen open.
class CCountingRegistry : public IRegistry {
public:
    // Every call is handed to `inner`, which is held by reference and so must outlive this
    // wrapper.
    explicit CCountingRegistry(IRegistry& inner)
        : m_inner(inner)
    {
    }

    Result<std::optional<RegKey>> OpenKey(RegKey parent, std::string_view name) override
    {
        // Failures and keys that do not exist pass straight back uncounted; only a handle actually
        // opened goes through Opened.
        Result<std::optional<RegKey>> key = m_inner.OpenKey(parent, name);
        if (!key || !*key)
            return key;
        return Opened(**key);
    }
    Result<RegKey> CreateKey(RegKey parent, std::string_view name) override
    {
        // A key is counted when it is created as well as when it is opened. A refused create has
        // still made the key in the inner registry; only its handle is closed.
        Result<RegKey> key = m_inner.CreateKey(parent, name);
        if (!key)
            return key;
        Result<std::optional<RegKey>> opened = Opened(*key);
        if (!opened)
            return opened.failure();
        // Opened only returns a filled optional on success, so unwrapping it twice gives the
        // handle.
        return **opened;
    }
    Result<void> SetValue(
        RegKey key, std::string_view name, std::uint32_t type, std::string_view data) override
    {
        return m_inner.SetValue(key, name, type, data);
    }
    Result<std::optional<std::size_t>> QueryValueSize(RegKey key, std::string_view name) override
    {
        return m_inner.QueryValueSize(key, name);
    }
    Result<std::optional<RegValueInfo>> QueryValue(
        RegKey key, std::string_view name, char* buffer, std::size_t capacity) override
    {
        return m_inner.QueryValue(key, name, buffer, capacity);
    }
    Result<std::optional<RegValue>> EnumValue(RegKey key, std::size_t index) override
    {
        return m_inner.EnumValue(key, index);
    }
    Result<void> DeleteValue(RegKey key, std::string_view name) override
    {
        return m_inner.DeleteValue(key, name);
    }
    Result<void> FlushKey(RegKey key) override { return m_inner.FlushKey(key); }
    void CloseKey(RegKey key) override
    {
        // The root is never handed out by Opened and never enters `m_open`, so it is passed on
        // uncounted. Any other handle must be in the set exactly once, which catches a second
        // close or a close of a handle never opened.
        if (key != RegKey::kLocalMachine) {
            EXPECT_EQ(m_open.erase(key), 1u) << "closed a handle that was not open";
        }
        m_inner.CloseKey(key);
    }

    // The default of -1 never matches, because `m_opens` starts at 0 and only grows. With 1, the
    // first open succeeds and the second is refused.
    int m_refuseOpen = -1; // the number of the open to refuse, counting from 0
    // Counts refused opens too. It is public so a test can restart the numbering between two
    // phases.
    int m_opens = 0;
    std::set<RegKey> m_open;

private:
    // Counts an open that the inner registry made, refusing the chosen one.
    Result<std::optional<RegKey>> Opened(RegKey key)
    {
        // The post-increment compares the count from before this open, so opens are numbered from
        // 0.
        if (m_opens++ == m_refuseOpen) {
            // The refused handle goes back to the inner registry directly, so it never reaches
            // `m_open` or the check in CloseKey.
            m_inner.CloseKey(key);
            return Fail("refused");
        }
        m_open.insert(key);
        return std::optional<RegKey>(key);
    }

    IRegistry& m_inner;
};

class RegSettingsTest : public ::testing::Test {
protected:
    // Stores `data` of `type` under `name` in the program's key.
    void Store(const std::string& name, std::uint32_t type, const std::string& data)
    {
        RegKey key = RegKey::kLocalMachine;
        // Each parent is closed as soon as its child exists, so at most two handles are held at
        // once and only the last level stays open.
        for (const char* level : { "Software", "Harwick Software Inc.", "Pellam32" }) {
            const Result<RegKey> next = m_registry.CreateKey(key, level);
            ASSERT_TRUE(next) << ErrorOf(next);
            m_registry.CloseKey(key);
            key = *next;
        }
        // The data is stored byte for byte, so the caller decides whether a terminating NUL is
        // part of the value, as in `std::string("2.0", 4)`.
        const Result<void> set = m_registry.SetValue(key, name, type, data);
        ASSERT_TRUE(set) << ErrorOf(set);
        m_registry.CloseKey(key);
    }

    // Members are built in declaration order, so the home exists before the registry takes its
    // hive path.
    CConfigHome m_dir;
    CHiveRegistry m_registry { m_dir.HivePath() };
};

} // namespace

TEST(DefaultSetting, FindsItsRowInAnyLetterCase)
{
    struct Case {
        const char* name;
        const char* text; // null: no row
    };
    // A row is found only when the whole name matches, ignoring case. "Versio" is only a prefix
    // and finds nothing.
    const std::vector<Case> cases = {
        { "Version", "1.000" },
        { "VERSION", "1.000" },
        { "vErSiOn", "1.000" },
        { "Start Date", "" },
        { "vendor data", "" },
        { "License Sharing", "" },
        { "TCP/IP Port", nullptr },
        { "Vendor Name", nullptr },
        { "Versio", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string_view> text = DefaultSetting(c.name);
        // Presence is asserted first, so a missing row stops the case before `*text` could be
        // dereferenced.
        ASSERT_EQ(text.has_value(), c.text != nullptr);
        if (text) {
            EXPECT_EQ(*text, c.text);
        }
    }
}

TEST_F(RegSettingsTest, FirstRunStoreIsClosedAndReadsNothing)
{
    // With no hive file the constructor opens nothing. OpenKey(false) then succeeds with false,
    // and every read and write returns 0.
    CRegSettings store(m_registry);
    EXPECT_FALSE(store.IsOpen());
    const Result<bool> opened = store.OpenKey(false);
    ASSERT_TRUE(opened) << ErrorOf(opened);
    EXPECT_FALSE(*opened) << "no key is no failure";
    const char* text = nullptr;
    for (const char* name : { "Start Date", "Vendor Data", "Version", "License Sharing" })
        EXPECT_EQ(store.ReadValue(name, text), 0);
    EXPECT_EQ(store.WriteValue("Version", "2.0"), 0);
    // The refused write must not create the hive file either.
    EXPECT_FALSE(std::filesystem::exists(m_dir.HivePath()));
}

TEST_F(RegSettingsTest, FirstSaveCreatesTheThreeLevelsAndCountsTheNul)
{
    {
        CRegSettings store(m_registry);
        store.EnsureWritable();
        ASSERT_TRUE(store.IsOpen());
        // The return value is the count of values written, 1 here.
        EXPECT_EQ(store.WriteValue("Version", "2.5"), 1);
    }
    // Each of the three levels appears as its own section, and only the last one holds the value.
    EXPECT_EQ(ReadFileBytes(m_dir.HivePath()),
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\Software]\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.]\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32]\n"
        "\"Version\"=\"2.5\"\n\n");

    RegKey key = RegKey::kLocalMachine;
    for (const char* level : { "Software", "Harwick Software Inc.", "Pellam32" }) {
        const Result<std::optional<RegKey>> next = m_registry.OpenKey(key, level);
        ASSERT_TRUE(next && next->has_value()) << ErrorOf(next);
        m_registry.CloseKey(key);
        key = **next;
    }
    char buffer[8] = {};
    const Result<std::optional<RegValueInfo>> read
        = m_registry.QueryValue(key, "Version", buffer, sizeof buffer);
    ASSERT_TRUE(read && read->has_value()) << ErrorOf(read);
    EXPECT_EQ((*read)->type, kRegSz);
    // The stored value is "2.5" plus its NUL, 4 bytes in all, although the file text shows no
    // terminator.
    EXPECT_EQ(std::string(buffer, (*read)->size), std::string("2.5", 4));
    m_registry.CloseKey(key);
}

TEST_F(RegSettingsTest, ReadingStoreCannotWriteAndWritingStoreCannotRead)
{
    Store("Version", kRegSz, std::string("2.0", 4));
    const std::string before = ReadFileBytes(m_dir.HivePath());

    // A store that finds the key opens it for reading. Writes then return 0 and leave the hive
    // bytes unchanged.
    CRegSettings store(m_registry);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(store.WriteValue("Version", "3.0"), 0);
    EXPECT_EQ(ReadFileBytes(m_dir.HivePath()), before);
    const char* text = nullptr;
    ASSERT_EQ(store.ReadValue("Version", text), 1);
    EXPECT_STREQ(text, "2.0");
    EXPECT_EQ(store.Open(1), 0) << "a store holding a key opens nothing more";

    // EnsureWritable turns the read-only store into a write-only one.
    store.EnsureWritable();
    EXPECT_EQ(store.WriteValue("Version", "3.0"), 1);
    // The failed read leaves `text` as it was, still pointing at the "2.0" handed out before.
    EXPECT_EQ(store.ReadValue("Version", text), 0);
    EXPECT_STREQ(text, "2.0") << "the earlier text is still the store's";

    store.Close();
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.WriteValue("Version", "4.0"), 0);
    // Reading "3.0" after reopening shows that the earlier write reached the hive.
    ASSERT_EQ(store.Open(0), 1);
    ASSERT_EQ(store.ReadValue("Version", text), 1);
    EXPECT_STREQ(text, "3.0");
}

TEST_F(RegSettingsTest, TextsStayValidAcrossManyReads)
{
    constexpr int kValues = 25; // past the first two growth steps of ten
    for (int i = 0; i < kValues; ++i)
        Store("Value " + std::to_string(i), kRegSz, "text " + std::to_string(i) + '\0');

    CRegSettings store(m_registry);
    std::vector<const char*> texts;
    // Two rounds give 50 pointers, and all of them are checked only after the last read. Every
    // text must stay valid for as long as the store lives.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kValues; ++i) {
            const char* text = nullptr;
            // Names are read in lower case though stored as "Value i", so lookup ignores case.
            ASSERT_EQ(store.ReadValue("value " + std::to_string(i), text), 1);
            texts.push_back(text);
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_STREQ(texts[i], ("text " + std::to_string(i % kValues)).c_str());
    // Entries 0 and 25 both read "Value 0", yet they must be different buffers.
    EXPECT_NE(texts[0], texts[kValues]) << "each read hands out a text of its own";
}

// A dword is read as the decimal number it holds, as a field that expects
// text takes it; every other value as its raw bytes up to the first NUL.
TEST_F(RegSettingsTest, ValuesOfOtherTypesAreReadAsTheTextTheyStandFor)
{
    struct Case {
        std::uint32_t type;
        std::string data;
        std::string text;
    };
    // Dwords are little-endian. 78 69 00 00 is 0x6978 = 105*256 + 120 = 27000, and "abc\0" is 97 +
    // 98*256 + 99*65536 = 6513249.
    const std::vector<Case> cases = {
        { kRegDword, std::string("\x78\x69\0\0", 4), "27000" },
        { kRegDword, std::string("abc\0", 4), "6513249" },
        { kRegDword, std::string("\0\0\0\x01", 4), "16777216" },
        { kRegDword, std::string("\0\0\0\0", 4), "0" },
        { kRegDword, std::string("\xff\xff\xff\xff", 4), "4294967295" },
        { kRegDword, std::string("ab", 2), "ab" }, // not four bytes: no number
        { 5, std::string("\0\0\x69\x78", 4), "" }, // a big-endian dword is no dword
        { kRegBinary, std::string("xy\0z", 4), "xy" },
        { kRegBinary, "no nul at all", "no nul at all" },
        { kRegBinary, "", "" },
        { 7, std::string("first\0second\0\0", 14), "first" },
        { kRegSz, std::string("ab\0cd\0", 6), "ab" },
        { kRegSz, "unended", "unended" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.data));
        // "Raw" is overwritten on each case, and a fresh store reads the new value.
        Store("Raw", c.type, c.data);
        CRegSettings store(m_registry);
        const char* text = nullptr;
        ASSERT_EQ(store.ReadValue("Raw", text), 1);
        EXPECT_EQ(std::string(text), c.text);
        const Result<std::vector<StoredValue>> all = store.ReadAllValues();
        ASSERT_TRUE(all) << ErrorOf(all);
        // Only "Raw" is ever stored in this test, so the listing holds exactly one entry.
        ASSERT_EQ(all->size(), 1u);
        EXPECT_EQ((*all)[0].text, c.text) << "the listing reads it alike";
    }
}

TEST_F(RegSettingsTest, KeyPathsLongerThan259CharactersAreRefused)
{
    // The program's key, a backslash and the subkey.
    const std::size_t room = kMaxKeyPathLength - kSettingsKeyPath.size() - 1;
    {
        // A subkey of exactly `room` characters fills the limit and is accepted; one more is
        // refused.
        CRegSettings store(m_registry, std::string(room, 's'));
        store.EnsureWritable();
        ASSERT_TRUE(store.IsOpen());
        EXPECT_EQ(store.WriteValue("Version", "2.0"), 1);
    }
    // Removing the hive makes the final existence check show that the refused store wrote nothing.
    std::filesystem::remove(m_dir.HivePath());
    {
        CRegSettings store(m_registry, std::string(room + 1, 's'));
        store.EnsureWritable();
        EXPECT_FALSE(store.IsOpen());
        // An explicit OpenKey reports the reason as a failure instead of returning false.
        EXPECT_EQ(ErrorOf(store.OpenKey(true)), "the key path is longer than 259 characters");
        EXPECT_EQ(store.WriteValue("Version", "2.0"), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.HivePath()));
}

TEST_F(RegSettingsTest, SubkeyIsJoinedWithOneBackslash)
{
    {
        CRegSettings store(m_registry, "Extra");
        store.EnsureWritable();
        ASSERT_EQ(store.WriteValue("Version", "7"), 1);
    }
    EXPECT_NE(ReadFileBytes(m_dir.HivePath())
                  .find("[HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32\\Extra]\n"
                        "\"Version\"=\"7\"\n"),
        std::string::npos);
    CRegSettings plain(m_registry, "");
    const char* text = nullptr;
    // The value went under Extra only; the empty subkey opens the program key, which exists but
    // has no Version.
    EXPECT_EQ(plain.ReadValue("Version", text), 0) << "an empty subkey is the key itself";
}

TEST_F(RegSettingsTest, FailedOpenClosesEveryHandleItOpened)
{
    Store("Version", kRegSz, std::string("2.0", 4));
    // Refusing open number 0, 1 or 2 fails the path at each of its three levels in turn.
    for (int refused = 0; refused < 3; ++refused) {
        SCOPED_TRACE(refused);
        CCountingRegistry counting(m_registry);
        counting.m_refuseOpen = refused;
        CRegSettings store(counting);
        EXPECT_FALSE(store.IsOpen());
        EXPECT_TRUE(counting.m_open.empty());
        // Restarting the count makes EnsureWritable's own opens meet the refusal at the same level
        // as the constructor's did.
        counting.m_opens = 0;
        store.EnsureWritable();
        EXPECT_FALSE(store.IsOpen());
        EXPECT_TRUE(counting.m_open.empty());
    }

    // And a store that opened gives its one handle back when it goes.
    CCountingRegistry counting(m_registry);
    {
        CRegSettings store(counting);
        // Once opened, the store holds only its last level; every intermediate handle has been
        // closed.
        EXPECT_EQ(counting.m_open.size(), 1u);
        store.EnsureWritable();
        // EnsureWritable gives up its read handle when it takes a writable one, so the count stays
        // at one.
        EXPECT_EQ(counting.m_open.size(), 1u);
    }
    // Destroying the store closes its handle, and CloseKey would flag a second close.
    EXPECT_TRUE(counting.m_open.empty());
}
