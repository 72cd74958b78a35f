// The hive under savers killed at random moments: each save of several values
// is all or nothing, and every save that a surviving process was told had
// succeeded is in the file, whoever else was killed meanwhile.
#include "form/StoredForm.h"
#include "settings/HiveFormat.h"
#include "settings/HiveRegistry.h"
#include "settings/SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The values of both pages, as one save stores them.
const std::vector<std::string> kPageValues = { "Start Date", "Vendor Data", "Version",
    "License Sharing", "TCP/IP Port", "SPX Address", "Vendor Daemon" };

// The program key's values as the file holds them now; fails the test when
// the file does not parse.
std::map<std::string, std::string> StoredNow(const CConfigHome& dir)
{
    std::map<std::string, std::string> stored;
    if (!std::filesystem::exists(dir.HivePath()))
        return stored;
    const Result<Hive> parsed = ParseHive(ReadFileBytes(dir.HivePath()), dir.HivePath());
    EXPECT_TRUE(parsed) << ErrorOf(parsed);
    if (!parsed)
        return stored;
    const Hive& hive = *parsed;
    const HiveKey* key
        = FindHiveKey(hive, "HKEY_LOCAL_MACHINE\\Software\\Harwick Software Inc.\\Pellam32");
    if (key == nullptr)
        return stored;
    for (const HiveValue& value : key->values)
        stored[value.name] = value.data.substr(0, value.data.find('\0'));
    return stored;
}

// Waits for `pid`; true when it ended by SIGKILL or exited with 0.
bool EndedWell(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

TEST(HiveCrash, AKilledSaveLeavesAllOfItsValuesOrNone)
{
    CConfigHome dir;
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delayUs(0, 12000);
    std::string lastSeen; // the text of the last save found whole
    for (int round = 0; round < 40; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CHiveRegistry registry(dir.HivePath());
            for (int save = 0;; ++save) {
                std::vector<StoredValue> values;
                for (const std::string& name : kPageValues)
                    values.push_back({ name,
                        "round " + std::to_string(round) + " save " + std::to_string(save) });
                if (!SetStoredValues(registry, values))
                    ::_exit(1);
            }
        }
        ::usleep(useconds_t(delayUs(random)));
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(EndedWell(pid)) << "a save failed in round " << round;

        const std::map<std::string, std::string> stored = StoredNow(dir);
        if (stored.empty()) {
            EXPECT_EQ(lastSeen, "") << "values that were stored are gone";
            continue;
        }
        ASSERT_EQ(stored.size(), kPageValues.size()) << "round " << round;
        const std::string& text = stored.begin()->second;
        for (const auto& [name, value] : stored)
            EXPECT_EQ(value, text) << name << " is of another save (round " << round << ")";
        lastSeen = text;
    }
    // The next save finds the file whole. The new file has no name until it
    // is complete, so a kill leaves nothing behind, except when it falls
    // between giving the finished file its temporary name and the rename:
    // such a rare hidden leftover is removed by a later save once it is old.
    CHiveRegistry registry(dir.HivePath());
    const Result<void> saved = SetStoredValues(registry, { { "Version", "final" } });
    ASSERT_TRUE(saved) << ErrorOf(saved);
    EXPECT_EQ(StoredNow(dir).at("Version"), "final");
    int leftovers = 0;
    for (const std::string& name : FilesIn(dir.HiveDir())) {
        if (name == "system.reg" || name == "system.reg.lock")
            continue;
        EXPECT_TRUE(name.starts_with(".system.reg.") && name.ends_with(".tmp")) << name;
        ++leftovers;
    }
    EXPECT_LT(leftovers, 4) << "killed saves leave their new files behind";
}

// Survivors save values of their own one by one while other processes save as
// well and are killed at random moments. A save reported as done must be in
// the file at the end, whatever happened to the others.
TEST(HiveCrash, SavesReportedDoneSurviveOthersBeingKilled)
{
    CConfigHome dir;
    constexpr int kSurvivors = 3;
    constexpr int kSavesEach = 15;
    std::vector<pid_t> survivors;
    for (int s = 0; s < kSurvivors; ++s) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CHiveRegistry registry(dir.HivePath());
            for (int i = 0; i < kSavesEach; ++i) {
                const std::string name = "S" + std::to_string(s) + " " + std::to_string(i);
                if (!SetStoredValues(
                        registry, { { name, "a " + name }, { name + " b", "b " + name } }))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        survivors.push_back(pid);
    }

    std::mt19937 random(4711);
    std::uniform_int_distribution<int> delayUs(0, 8000);
    for (int victim = 0; victim < 15; ++victim) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CHiveRegistry registry(dir.HivePath());
            for (int i = 0;; ++i) {
                static_cast<void>(SetStoredValues(
                    registry, { { "V" + std::to_string(victim), std::to_string(i) } }));
            }
        }
        ::usleep(useconds_t(delayUs(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    for (pid_t pid : survivors)
        EXPECT_TRUE(EndedWell(pid)) << "a survivor's save failed";

    const std::map<std::string, std::string> stored = StoredNow(dir);
    for (int s = 0; s < kSurvivors; ++s) {
        for (int i = 0; i < kSavesEach; ++i) {
            const std::string name = "S" + std::to_string(s) + " " + std::to_string(i);
            auto a = stored.find(name);
            auto b = stored.find(name + " b");
            ASSERT_NE(a, stored.end()) << name << " is lost";
            ASSERT_NE(b, stored.end()) << name << " b is lost";
            EXPECT_EQ(a->second, "a " + name);
            EXPECT_EQ(b->second, "b " + name);
        }
    }
}
