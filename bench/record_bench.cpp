// What recording costs next to composing: 100,000 entries composed by the
// builder, and the same entries composed and recorded in one batch into a
// register file (one transaction, prepared statements reused), as make and
// the window's Save will record them.
#include "license/LicenseBuilder.h"
#include "register/RegisterLocation.h"
#include "register/RegisterRecorder.h"
#include "support/SampleFields.h"
#include "support/SilentPrompt.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Floating entries with every field filled in; the first brings the server
// lines, the others share them.
struct Entries {
    std::vector<std::string> features;
    LicenseFields fields = SampleFields(kFloating);

    explicit Entries(int count)
    {
        for (int i = 0; i < count; ++i)
            features.push_back("feature" + std::to_string(i));
        fields.startDate = "1-jan-2027";
        fields.sharing = "DUP_GROUP=UH";
        fields.port = "27000";
        fields.daemonPath = "/opt/acme/acmed";
        fields.vendorInfo = "issued by the sales desk";
    }
};

const Entries& TheEntries(int count)
{
    static std::map<int, Entries> made;
    return made.try_emplace(count, count).first->second;
}

void BM_Compose(benchmark::State& state)
{
    const Entries& entries = TheEntries(int(state.range(0)));
    std::string message;
    for (auto _ : state) {
        CSilentPrompt prompt;
        CLicenseBuilder builder(prompt);
        LicenseFields fields = entries.fields;
        for (const std::string& feature : entries.features) {
            fields.feature = feature;
            benchmark::DoNotOptimize(builder.AddEntry(fields, message));
        }
        benchmark::DoNotOptimize(builder.GetText().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ComposeAndRecord(benchmark::State& state)
{
    const Entries& entries = TheEntries(int(state.range(0)));
    CTempDir temp;
    std::string message;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each run records into a register that already holds the runs
        // before it, written to a file of its own.
        const std::string file = temp / ("run" + std::to_string(run++) + ".lic");
        state.ResumeTiming();
        Result<std::unique_ptr<IRegister>> reg
            = OpenRegister(temp / "register.db", RegisterAccess::kWrite);
        if (!reg) {
            state.SkipWithError(FailureText(reg.failure()).c_str());
            return;
        }
        CSilentPrompt prompt;
        CLicenseBuilder builder(prompt);
        CRegisterRecorder recorder(**reg);
        if (!recorder.Begin(file, "bench")) {
            state.SkipWithError("cannot begin recording");
            return;
        }
        LicenseFields fields = entries.fields;
        for (const std::string& feature : entries.features) {
            fields.feature = feature;
            const std::size_t before = builder.GetText().size();
            builder.AddEntry(fields, message);
            const std::string_view lines = std::string_view(builder.GetText()).substr(before);
            if (!recorder.Add(fields, lines)) {
                state.SkipWithError("cannot record");
                return;
            }
        }
        if (!recorder.RecordPending() || !recorder.Confirm()) {
            state.SkipWithError("cannot commit");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Compose)->Arg(100000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComposeAndRecord)
    ->Arg(100000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
