#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them side by side, printing
# medians of repeated runs and the ratios that matter (bench/RESULTS.md says
# what each one measures). The plot of per-entry cost against window size is
# written to bench/per_entry_cost.png, the figures to build/bench/results/.
#   scripts/bench.sh [--quick]     --quick: fewer runs and a smaller input
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DPELLAM_BUILD_TESTS=OFF \
    -DPELLAM_BUILD_BENCH=ON >/dev/null

count=1000000 runs=7 callgrind=100000 repetitions=9
# make recording into the register against make --no-record.
record_count=100000 record_callgrind=10000
if [[ ${1:-} == --quick ]]; then
    count=100000 runs=3 callgrind=10000 repetitions=3
    record_count=20000 record_callgrind=2000
fi
# The register's big register; kept in the build tree between runs.
register_big=1000000
[[ ${1:-} == --quick ]] && register_big=100000
results="$build/results"
mkdir -p "$results"
export PELLAM_BENCH_OUT="$results"
# The scripts import bench/benchtools.py: no bytecode cache in the source tree.
export PYTHONDONTWRITEBYTECODE=1

run_all() {
    echo "Run at $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores" \
        "($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')," \
        "load average $(cut -d' ' -f1-3 /proc/loadavg) before the run)"

    "$build/bench/builder_bench" --benchmark_repetitions="$repetitions" \
        --benchmark_report_aggregates_only=true --benchmark_out="$results/builder.json" \
        --benchmark_out_format=json >/dev/null 2>"$results/builder_bench.log"
    python3 - "$results/builder.json" "$repetitions" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {int(r["run_name"].split("/")[1]): r["ns_per_entry"] * 1e9 for r in runs
          if r.get("aggregate_name") == "median"}
sizes = sorted(median)
small, large = median[sizes[0]], median[sizes[-1]]
print(f"AddEntry per entry (CPU time), median of {sys.argv[2]}: "
      + ", ".join(f"{median[n]:.0f} ns with {n:,}" for n in sizes)
      + f" entries in the window; ratio {large / small:.2f} between {sizes[-1]:,} and "
      f"{sizes[0]:,} (must stay under 2)")
PY

    if [[ -x "$build/bench/window_bench.sh" ]]; then
        "$build/bench/window_bench.sh"
    fi

    "$root/bench/check_bench.sh" "$build/src/cli/pellam-cli"

    python3 "$root/bench/make_bench.py" "$build/src/cli/pellam-cli" "$build/bench/make_floor" \
        --count "$count" --runs "$runs" --callgrind "$callgrind" --json "$results/make.json"

    python3 "$root/bench/warnings_bench.py" "$build/src/cli/pellam-cli" --count "$count" \
        --runs "$runs" --callgrind "$callgrind" --json "$results/warnings.json"

    if [[ -x "$build/bench/settings_bench" ]]; then
        QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_LOGGING_RULES="*.warning=false" \
            "$build/bench/settings_bench" --benchmark_repetitions="$repetitions" \
            --benchmark_enable_random_interleaving=true \
            --benchmark_report_aggregates_only=true --benchmark_out="$results/settings.json" \
            --benchmark_out_format=json >/dev/null
        python3 - "$results/settings.json" "$repetitions" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
names = {"BM_SettingsSet": "settings set", "BM_SettingsList": "settings (listing)",
         "BM_Make": "make of one entry", "BM_WindowStartUp": "window start-up"}
for name, label in names.items():
    small, large = median[f"{name}/10"], median[f"{name}/10000"]
    print(f"Hive: {label}, median of {sys.argv[2]}: {small:.2f} ms with 10 values, "
          f"{large:.2f} ms with 10,000; ratio {large / small:.2f} (must stay under 5)")
PY
    fi

    python3 "$root/bench/make_record_bench.py" "$build/src/cli/pellam-cli" \
        --count "$record_count" --runs "$runs" --callgrind "$record_callgrind" \
        --json "$results/make_record.json"

    python3 "$root/bench/register_bench.py" "$build/src/cli/pellam-cli" \
        "$build/bench/register_fill" "$build/bench/record_bench" --big "$register_big" \
        --runs "$runs" --repetitions "$repetitions" --scratch "$build/register" \
        --json "$results/register.json"

    # The team's register on a throwaway PostgreSQL server (flushing its
    # commits, as a real one does) against a register file.
    PELLAM_TEST_PG_FSYNC=on "$root/tests/support/with-postgres.sh" \
        python3 "$root/bench/team_register_bench.py" "$build/src/cli/pellam-cli" \
        "$build/bench/register_fill" --big "$register_big" --runs "$runs" \
        --scratch "$build/team-register" --json "$results/team_register.json"
}

run_all | tee "$results/summary.txt"
if [[ -f "$results/window.json" ]]; then
    python3 "$root/bench/plot_per_entry_cost.py" "$results/builder.json" "$results/window.json" \
        "$root/bench/per_entry_cost.png"
    echo "Plot: bench/per_entry_cost.png"
fi
