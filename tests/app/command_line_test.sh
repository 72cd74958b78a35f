#!/bin/sh
# The command line of the real `pellam`: --help and --version answer on
# standard output and exit 0 without a display and without opening a window;
# a command line it cannot follow is refused on standard error before any
# window opens.
# Usage: command_line_test.sh PELLAM VERSION
set -u
pellam=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs pellam without any display; the window could not open.
run_without_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$pellam" "$@" >"$tmp/out" 2>"$tmp/err"
}

for option in --help -h; do
    run_without_display "$option"
    status=$?
    [ "$status" -eq 0 ] || fail "$option exited with $status: $(cat "$tmp/err")"
    grep -q '^Usage: .*pellam \[options\] \[file\]$' "$tmp/out" || fail "$option: no usage line"
    grep -q -- '--version' "$tmp/out" || fail "$option does not mention --version"
    grep -q 'License File' "$tmp/out" || fail "$option does not explain the file argument"
    grep -q 'license file to open: the window shows its entries' "$tmp/out" \
        || fail "$option does not say that the file is opened"
    [ -s "$tmp/err" ] && fail "$option wrote to standard error: $(cat "$tmp/err")"
done

for option in --version -v; do
    run_without_display "$option"
    status=$?
    [ "$status" -eq 0 ] || fail "$option exited with $status: $(cat "$tmp/err")"
    [ "$(cat "$tmp/out")" = "pellam $version" ] || fail "$option printed: $(cat "$tmp/out")"
    [ -s "$tmp/err" ] && fail "$option wrote to standard error: $(cat "$tmp/err")"
done

# After "--" a name that looks like an option is a file: without a display
# that means the display message, not help.
# No display is a failure (1), not wrong usage.
for args in "-- --help" "" "file.lic"; do
    # shellcheck disable=SC2086 # the words are the arguments
    run_without_display $args
    status=$?
    [ "$status" -eq 1 ] || fail "'$args' without a display exited with $status"
    grep -q '^pellam: no display' "$tmp/err" || fail "'$args' without a display: $(cat "$tmp/err")"
    [ -s "$tmp/out" ] && fail "'$args' without a display wrote to standard output"
done

# Wrong usage, refused with 2 before the window opens (the offscreen platform
# would show it and wait; the timeout catches that).
for args in "--no-such-option" "one.lic two.lic" "-x one.lic" "--help=yes" "--version --bogus"; do
    # shellcheck disable=SC2086 # the words are the arguments
    QT_QPA_PLATFORM=offscreen timeout 20 "$pellam" $args >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" -eq 2 ] || fail "'$args' exited with $status"
    grep -q '^pellam: ' "$tmp/err" || fail "'$args' said: $(cat "$tmp/err")"
    [ -s "$tmp/out" ] && fail "'$args' wrote to standard output"
done

[ "$failures" -eq 0 ] && echo "command line test passed"
[ "$failures" -eq 0 ]
