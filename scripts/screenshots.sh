#!/usr/bin/env bash
# Makes the pictures of docs/screenshots anew from the program itself: builds
# it (as scripts/run.sh does), then, on a virtual X server with one fixed font
# and style, fills the form through the window as a user would and takes a
# picture of each tab. Run it again after any change to the window.
#   scripts/screenshots.sh [OUTPUT_DIR]     (default: docs/screenshots)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/screenshots}")
"$root/scripts/setup.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release \
    -DPELLAM_BUILD_TESTS=OFF
mkdir -p "$out"
# screenshots.py drives the window with tests/support/window_driver.py (and
# leaves no bytecode cache beside it).
PYTHONPATH="$root/tests/support${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1 \
    dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    /usr/bin/python3 "$root/scripts/screenshots.py" "$root/build/release/src/app/pellam" \
    "$root/build/release/src/cli/pellam-cli" "$out"
