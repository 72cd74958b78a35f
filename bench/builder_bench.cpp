// How much composing one entry costs as the licence window grows: the time
// per entry should not depend on how many entries the window already holds.
#include "license/LicenseBuilder.h"
#include "support/SampleFields.h"
#include "support/SilentPrompt.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A Floating entry with every field filled in.
LicenseFields FloatingEntry(const std::string& feature)
{
    LicenseFields f = SampleFields(kFloating, feature);
    f.startDate = "1-jan-2027";
    f.sharing = "DUP_GROUP=UH";
    f.port = "27000";
    f.daemonPath = "/opt/acme/acmed";
    f.vendorInfo = "issued by the sales desk";
    return f;
}

constexpr int kBatch = 1000;

// Each iteration adds kBatch entries to a window that holds range(0) entries.
// The per-entry time is reported for the plot of cost against window size.
void BM_AddEntry(benchmark::State& state)
{
    CSilentPrompt prompt;
    CLicenseBuilder filled(prompt);
    std::string message;
    for (int i = 0; i < state.range(0); ++i)
        filled.AddEntry(FloatingEntry("feature" + std::to_string(i)), message);

    const std::string feature = "newfeature";
    const LicenseFields entry = FloatingEntry(feature);
    for (auto _ : state) {
        state.PauseTiming();
        // A copied window text has no room to spare, so its first append
        // moves the whole text; a window that grew by appends always has
        // room. That first append is made here, untimed, so that only
        // appends to a grown window are measured.
        CLicenseBuilder builder = filled;
        builder.AddEntry(entry, message);
        state.ResumeTiming();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(builder.AddEntry(entry, message));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ns_per_entry"] = benchmark::Counter(double(state.iterations() * kBatch),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_AddEntry)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(200) // each iteration first copies the window, untimed
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
