#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree with
# `cpack -G DEB`, then checks what it holds: the two programs, the desktop
# entry, the AppStream file (with a release of the package's version), the
# icon in every size (each PNG really of its size), the manual pages (which
# must render without a warning), the shell completions, the licence-file
# type, the documents (every link between them must lead to a file of the
# package), the declared dependencies and suggestions, and lintian's verdict.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() {
    echo "check_package: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
    || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
debs=("$out"/pellam_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one pellam_*.deb, found: ${debs[*]}"
deb=${debs[0]}

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$out/contents"
id=org.pellam.pellam
expected=(
    /usr/bin/pellam
    /usr/bin/pellam-cli
    /usr/share/applications/$id.desktop
    /usr/share/mime/packages/$id.xml
    /usr/share/metainfo/$id.metainfo.xml
    /usr/share/icons/hicolor/scalable/apps/$id.svg
    /usr/share/man/man1/pellam.1.gz
    /usr/share/man/man1/pellam-cli.1.gz
    /usr/share/bash-completion/completions/pellam-cli
    /usr/share/bash-completion/completions/pellam
    /usr/share/zsh/vendor-completions/_pellam-cli
    /usr/share/fish/vendor_completions.d/pellam-cli.fish
    /usr/share/fish/vendor_completions.d/pellam.fish
    /usr/share/doc/pellam/copyright
    /usr/share/doc/pellam/README.md
    /usr/share/doc/pellam/docs/guide.md
    /usr/share/doc/pellam/docs/images/entry.svg
    /usr/share/doc/pellam/examples/northwind.jsonl
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" "$out/contents" || fail "$path is not in the package"
done

# Fields of the control file.
[[ $(dpkg-deb -f "$deb" Package) == pellam ]] || fail "package name is not pellam"
[[ $(dpkg-deb -f "$deb" Suggests) == *bash-completion* ]] || fail "Suggests does not name bash-completion"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6core6 qt6-qpa-plugins libc6 libstdc++6; do
    grep -q "\b$needed\b" <<<"$depends" || fail "Depends does not name $needed: $depends"
done
# The register's SQLite library, found by dpkg-shlibdeps from pellam-cli, and
# the PostgreSQL client library that the programs load when they need it.
grep -q "\blibsqlite3-0\b" <<<"$depends" || fail "Depends does not name libsqlite3-0: $depends"
grep -q "\blibpq5\b" <<<"$depends" || fail "Depends does not name libpq5: $depends"

dpkg-deb -x "$deb" "$out/root"
root=$out/root
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" \
    || fail "the AppStream file has no release $version: add it to its <releases>"
for size in "${sizes[@]}"; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" \
        | grep -q "PNG image data, $size x $size," || fail "the ${size}x${size} icon is not $size pixels"
done
for page in pellam pellam-cli; do
    warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
    [[ -z $warnings ]] || fail "$page(1) renders with warnings: $warnings"
done
# Every relative link of the installed documents, [text](target), names a
# file that the package installs.
for doc in "$root"/usr/share/doc/pellam/README.md "$root"/usr/share/doc/pellam/docs/guide.md; do
    while read -r target; do
        [[ -e $(dirname "$doc")/$target ]] \
            || fail "${doc#"$root"} links to $target, which the package does not hold"
    done < <(grep -o '](\([^)#:]*\))' "$doc" | sed 's/^](\(.*\))$/\1/')
done
"$root/usr/bin/pellam-cli" --version | grep -q "pellam-cli" || fail "the packaged pellam-cli does not run"
# Debian's own checks of a package: no error may stand.
lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || true
if grep -q '^E: ' "$out/lintian.log"; then
    grep '^E: ' "$out/lintian.log" >&2
    fail "lintian finds errors in the package"
fi
echo "check_package: $(basename "$deb") holds ${#expected[@]} checked files"
