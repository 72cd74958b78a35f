#!/usr/bin/env bash
# Checks that the manual page of pellam-cli names every flag that the
# commands' help lists, and no flag that no command has, so that the page
# does not drift from the program.
#   manual_flags_test.sh PELLAM_CLI MANUAL_SOURCE
set -euo pipefail
cli=$1
manual=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    for command in make check read settings "settings get" "settings set" "settings unset" \
        issued "issued show" "issued import" verify renew; do
        read -ra words <<<"$command"
        "$cli" "${words[@]}" --help | sed -nE 's/^ +(-[a-zA-Z],)?(--[a-z][a-z-]*).*/\2/p'
    done
    "$cli" --help | sed -nE 's/^ +(-[a-zA-Z],)?(--[a-z][a-z-]*).*/\2/p'
} | sort -u >"$work/help"
# scdoc writes a flag in bold: *--flag*.
grep -oE '\*--[a-z][a-z-]*\*' "$manual" | tr -d '*' | sort -u >"$work/manual"

missing=$(comm -23 "$work/help" "$work/manual" | grep -vx -- --help || true)
extra=$(comm -13 "$work/help" "$work/manual")
if [[ -n $missing || -n $extra ]]; then
    [[ -z $missing ]] || echo "FAIL: the manual page does not name: $(echo $missing)"
    [[ -z $extra ]] || echo "FAIL: the manual page names flags no command has: $(echo $extra)"
    exit 1
fi
echo "The manual page names every flag of pellam-cli's help, and no other."
