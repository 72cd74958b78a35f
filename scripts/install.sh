#!/usr/bin/env bash
# Sets up a fresh Debian machine if needed, builds as scripts/run.sh does, and
# installs pellam and pellam-cli with their manual pages, desktop entry and
# shell completions for the current user.
#   scripts/install.sh [PREFIX]     (default: ~/.local)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=${1:-$HOME/.local}
"$root/scripts/setup.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release \
    -DPELLAM_BUILD_TESTS=OFF
cmake --install "$root/build/release" --prefix "$prefix" >/dev/null
echo "Installed pellam and pellam-cli in $prefix/bin."
case ":$PATH:" in
*":$prefix/bin:"*) ;;
*)
    echo "$prefix/bin is not on your PATH yet: log in again (Debian adds ~/.local/bin"
    echo "once it exists), or run:  export PATH=\"$prefix/bin:\$PATH\""
    ;;
esac
