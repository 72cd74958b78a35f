// How the settings scale with the size of the hive: each operation on a hive
// of 10 values and of 10,000 values (all in the program's key, as a key
// exported from another machine can be).
//
// BM_SettingsSet, BM_SettingsList and BM_Make run the real `pellam-cli` as a
// user would, one process per run, its output thrown away:
// `settings set Version TEXT` with a new text each time, so that every run
// replaces the file (fsync included); `settings`, every value listed; and
// `make` of one floating entry on the stored values.
// BM_WindowStartUp: the window's start-up as the program runs it, in this
// process so that Qt's own start-up is not counted: the vendor name read,
// the sheet with its pages made (which load their stored values), shown and
// painted once. A new registry object each time, as a new process would have.
#include "NoDialogs.h"

#include "app/TabSheet.h"
#include "form/StoredForm.h"
#include "settings/HiveRegistry.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string g_home; // the configuration home of every hive below

// Fills the hive of `count` values: the values the program reads, then
// others up to the count.
std::string MakeHive(int count)
{
    const std::string home = g_home + "/" + std::to_string(count);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    std::filesystem::remove_all(home);
    std::vector<StoredValue> values
        = { { "Vendor Name", "acme" }, { "Version", "2.0" }, { "Start Date", "1-jan-2027" },
              { "Vendor Data", "info" }, { "License Sharing", "User" }, { "TCP/IP Port", "27000" },
              { "SPX Address", "0a0b" }, { "Vendor Daemon", "/opt/acme/acmed" } };
    for (int i = int(values.size()); i < count; ++i)
        values.push_back({ "Imported value " + std::to_string(i),
            "a text of some length, as exported values have: " + std::to_string(i) });
    CHiveRegistry registry(DefaultHivePath());
    if (!SetStoredValues(registry, values))
        std::abort();
    return home;
}

// Runs pellam-cli with `args` and waits for it; returns its exit status.
int RunCliQuietly(std::vector<std::string> args)
{
    args.insert(args.begin(), PELLAM_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, PELLAM_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void BM_SettingsSet(benchmark::State& state)
{
    MakeHive(int(state.range(0)));
    int text = 0;
    for (auto _ : state) {
        if (RunCliQuietly({ "settings", "set", "Version", "3." + std::to_string(text++) }) != 0)
            state.SkipWithError("settings set failed");
    }
}

void BM_SettingsList(benchmark::State& state)
{
    MakeHive(int(state.range(0)));
    for (auto _ : state) {
        if (RunCliQuietly({ "settings" }) != 0)
            state.SkipWithError("settings failed");
    }
}

void BM_Make(benchmark::State& state)
{
    MakeHive(int(state.range(0)));
    for (auto _ : state) {
        if (RunCliQuietly({ "make", "--feature", "f", "--permanent", "--type", "floating",
                "--count", "2", "--server-name", "s", "--server-hostid", "h" })
            != 0)
            state.SkipWithError("make failed");
    }
}

void BM_WindowStartUp(benchmark::State& state)
{
    MakeHive(int(state.range(0)));
    CNoDialogs dialogs;
    for (auto _ : state) {
        CHiveRegistry registry(DefaultHivePath());
        CTabSheet sheet(dialogs, registry, LoadVendorName(registry));
        sheet.Create();
        sheet.show();
        QApplication::processEvents();
        sheet.DestroyPages();
    }
}

BENCHMARK(BM_SettingsSet)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsList)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Make)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowStartUp)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    char pattern[] = "/tmp/pellam-settings-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    g_home = pattern;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_home);
    return 0;
}
