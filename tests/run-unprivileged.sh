#!/usr/bin/env bash
# Runs a test program as an ordinary user. Run as root, as CI does, the
# permission checks of the tests (read-only files and folders) would never
# bite, since root may write anywhere; this runs them once more as "nobody".
# Not run as root, the test has already run as an ordinary user: skipped.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
    echo "not root: the test already ran as an ordinary user"
    exit 77
fi
if ! command -v setpriv >/dev/null; then
    echo "setpriv is missing"
    exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chown 65534:65534 "$home"
setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -u PELLAM_REGISTER HOME="$home" TMPDIR="$home" XDG_CONFIG_HOME="$home" \
    XDG_DATA_HOME="$home/data" "$@"
