#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; prints medians of
# repeated runs and the ratios that matter.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DPELLAM_BUILD_TESTS=OFF \
    -DPELLAM_BUILD_BENCH=ON

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$build/bench/builder_bench" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/builder.json" --benchmark_out_format=json
python3 - "$out/builder.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r["ns_per_entry"] * 1e9 for r in runs if r.get("aggregate_name") == "median"}
small, large = median["BM_AddEntry/10"], median["BM_AddEntry/100000"]
print(f"AddEntry per entry, median of 9: {small:.1f} ns with 10 entries in the window, "
      f"{large:.1f} ns with 100,000; ratio {large / small:.2f} (must stay under 2)")
PY

if [[ -x "$build/bench/window_bench.sh" ]]; then
    "$build/bench/window_bench.sh"
fi

if [[ -x "$build/bench/settings_bench" ]]; then
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_LOGGING_RULES="*.warning=false" \
        "$build/bench/settings_bench" --benchmark_repetitions=9 \
        --benchmark_report_aggregates_only=true --benchmark_out="$out/settings.json" \
        --benchmark_out_format=json >/dev/null
    python3 - "$out/settings.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
names = {"BM_SettingsSet": "settings set", "BM_SettingsList": "settings (listing)",
         "BM_Make": "make of one entry", "BM_WindowStartUp": "window start-up"}
for name, label in names.items():
    small, large = median[f"{name}/10"], median[f"{name}/10000"]
    print(f"{label}, median of 9: {small:.2f} ms on a hive of 10 values, {large:.2f} ms on "
          f"10,000; ratio {large / small:.2f} (must stay under 5)")
PY
fi
