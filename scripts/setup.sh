#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those that
# are missing), then configures and builds one build tree.
#   scripts/setup.sh BUILD_DIR [cmake options...]
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libcli11-dev libsimdjson-dev libcsv-dev
    libsqlite3-dev
    qt6-base-dev qt6-qpa-plugins
    xvfb xauth xdotool imagemagick fonts-dejavu-core
    dbus-bin at-spi2-core python3-pyatspi
    scdoc librsvg2-bin dpkg-dev file groff-base desktop-file-utils appstream zsh fish
    shared-mime-info lintian
    clang libclang-rt-14-dev gnuplot-nox valgrind time
    postgresql libpq-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    as_root=()
    if [[ $(id -u) -ne 0 ]]; then
        as_root=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$1
shift
cmake -S "$root" -B "$build_dir" -G Ninja "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
