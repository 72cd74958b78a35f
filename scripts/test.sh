#!/usr/bin/env bash
# Sets up a fresh Debian machine if needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/test"
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DPELLAM_SANITIZE=ON \
    -DPELLAM_BUILD_TESTS=ON
# CI also builds the Debian package the way the README says (before the
# suite, so that the suite's summary stays the last thing printed).
if [[ ${CI:-} == true ]]; then
    "$root/tests/readme/run_readme_commands.sh" --package "$root/README.md"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Running out of memory is tested under an address-space limit, which
# AddressSanitizer cannot run under: that test runs once more on a build
# without the sanitizers.
plain="$root/build/plain"
cmake -S "$root" -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLAM_BUILD_GUI=OFF \
    -DPELLAM_BUILD_TESTS=ON >/dev/null
cmake --build "$plain" -j "$(nproc)" --target cli_limits_test
ctest --test-dir "$plain" --output-on-failure -R '^cli_limits_test$'
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
