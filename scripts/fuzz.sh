#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in a build tree of their own and runs each for
# the given number of seconds (60 by default), one after the other.
#   scripts/fuzz.sh [SECONDS]
# Each target starts from its seed corpus in fuzz/corpus/; what it learns is
# kept in build/fuzz/corpus/, and an input that fails is written to
# build/fuzz/crashes/. Exits 1 when any target failed.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ "$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$flags" -DPELLAM_BUILD_FUZZ=ON -DPELLAM_BUILD_GUI=OFF \
    -DPELLAM_BUILD_TESTS=OFF

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for seeds in "$root"/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    target="$build/fuzz/${name}_fuzz"
    corpus="$build/corpus/$name"
    mkdir -p "$corpus" "$build/crashes"
    options=(-max_total_time="$seconds" -print_final_stats=1
        -artifact_prefix="$build/crashes/$name-")
    if [[ -f "$root/fuzz/$name.dict" ]]; then
        options+=(-dict="$root/fuzz/$name.dict")
    fi
    echo "== $name: $seconds s"
    if ! "$target" "${options[@]}" "$corpus" "$seeds" 2>"$build/$name.log"; then
        failed+=("$name")
        tail -n 40 "$build/$name.log"
    fi
    # The runs, the edges and features covered and the corpus at the end.
    grep -aE "DONE|^(stat::number_of_executed_units|stat::peak_rss_mb)" "$build/$name.log" || true
done

if ((${#failed[@]})); then
    echo "Failed: ${failed[*]} (inputs in $build/crashes/)"
    exit 1
fi
echo "No target failed."
