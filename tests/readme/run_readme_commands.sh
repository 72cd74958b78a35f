#!/usr/bin/env bash
# Runs the commands that a Markdown document shows, as written, so that the
# README and the guide never show a command that does not work.
#
#   run_readme_commands.sh BIN_DIR DOCUMENT...
#     Every `pellam-cli` command line of the documents' code blocks (a line
#     ending in a backslash goes on to the next), in order, in one temporary
#     directory holding a copy of examples/, with a temporary HOME and
#     XDG_CONFIG_HOME, and BIN_DIR (where pellam-cli is) first on the PATH.
#     Each must exit 0, unless the line ends in a comment saying "exit N":
#     then it must exit N.
#
#   run_readme_commands.sh --package DOCUMENT
#     The code block that holds `cpack -G DEB`, from the source tree, line by
#     line as written, except that `apt install` of the package is simulated
#     (apt-get install --simulate: its dependencies must resolve, the
#     machine is left as it was), and `sudo` is left out when already root.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Prints the code lines of a Markdown file: fenced blocks, and blocks
# indented by four blanks after a blank line. Each line is prefixed with the
# number of its block and a tab.
code_lines() {
    awk '
        /^```/ { if (fenced) { fenced = 0 } else { fenced = 1; block++ } next }
        fenced { print block "\t" $0; next }
        /^    / && (previous_blank || indented) {
            if (!indented) block++
            indented = 1
            print block "\t" substr($0, 5)
            next
        }
        { indented = 0; previous_blank = ($0 ~ /^[ \t]*$/) }
    ' "$1"
}

if [[ ${1:-} == --package ]]; then
    document=$2
    block=$(code_lines "$document" | awk -F '\t' '$2 ~ /cpack -G DEB/ { print $1; exit }')
    [[ -n $block ]] || { echo "no block with cpack -G DEB in $document" >&2; exit 1; }
    script=$(code_lines "$document" | awk -F '\t' -v b="$block" '$1 == b { sub(/^[^\t]*\t/, ""); print }')
    if [[ $(id -u) -eq 0 ]]; then
        script=$(sed -E 's/^sudo +//' <<<"$script")
    fi
    script=$(sed -E 's/^((sudo +)?)apt(-get)? +install /\1apt-get install --simulate /' <<<"$script")
    echo "Running the package commands of $document:"
    sed 's/^/    /' <<<"$script"
    cd "$root"
    bash -euo pipefail -c "$script"
    echo "The package commands of $document ran."
    exit 0
fi

bin_dir=$(cd "$1" && pwd)
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples" "$work/examples"
mkdir -p "$work/home" "$work/config" "$work/data"

count=0
for document in "$@"; do
    # Joins continued lines and keeps the pellam-cli commands (a shell
    # prompt "$ " before one is left out); each ends in a record separator.
    commands=$(code_lines "$document" | cut -f 2- | awk '
        pending != "" {
            pending = pending "\n" $0
            if ($0 !~ /\\$/) { printf "%s\036", pending; pending = "" }
            next
        }
        { sub(/^\$ /, "") }
        /^pellam-cli / { if ($0 ~ /\\$/) pending = $0; else printf "%s\036", $0 }
    ')
    while IFS= read -r -d $'\036' command; do
        expected=0
        if [[ $command =~ \#.*exit\ (status\ )?([0-9]+) ]]; then
            expected=${BASH_REMATCH[2]}
        fi
        status=0
        output=$(cd "$work" && env -u PELLAM_REGISTER HOME="$work/home" \
            XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" PATH="$bin_dir:$PATH" bash -c "$command" 2>&1 </dev/null) || status=$?
        if [[ $status -ne $expected ]]; then
            echo "FAIL ($document): exit status $status, expected $expected:" >&2
            echo "$command" | sed 's/^/    /' >&2
            echo "$output" | sed 's/^/  | /' >&2
            exit 1
        fi
        count=$((count + 1))
    done < <(printf "%s" "$commands")
done
echo "Ran $count pellam-cli commands of $*: each exited as the text says."
