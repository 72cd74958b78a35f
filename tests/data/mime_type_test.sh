#!/usr/bin/env bash
# The licence-file type: its definition compiles into a MIME database, names
# .lic files by their name and licence files of any name by their first
# word, and is the type the desktop entry opens.
#   mime_type_test.sh UPDATE_MIME_DATABASE MIME_XML DESKTOP_FILE
set -euo pipefail
update=$1
xml=$2
desktop=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "mime_type_test: $*" >&2
    exit 1
}

type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$xml")
[[ -n $type ]] || fail "no type in $xml"
mkdir -p "$work/mime/packages"
cp "$xml" "$work/mime/packages/"
"$update" -V "$work/mime" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "update-mime-database refused it"; }
grep -q "^50:$type:\*\.lic$" "$work/mime/globs2" || fail "*.lic is not $type in globs2"
[[ -f $work/mime/$type.xml ]] || fail "the database has no $type"
grep -q 'SERVER' "$work/mime/magic" || fail "the first words are not in the magic"
grep -qx "MimeType=$type;" "$desktop" || fail "$desktop does not open $type"
echo "mime_type_test: $type compiles and is the desktop entry's"
