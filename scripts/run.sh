#!/usr/bin/env bash
# Sets up a fresh Debian machine if needed, builds, and opens the window.
# Arguments are passed on to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release \
    -DPELLAM_BUILD_TESTS=OFF
exec "$root/build/release/src/app/pellam" "$@"
