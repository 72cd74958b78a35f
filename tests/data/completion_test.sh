#!/usr/bin/env bash
# Loads the shell completion of pellam-cli and pellam into a real shell and
# checks what it offers for each command line of the table below, in a
# directory holding one file of each kind the commands read or write.
#   completion_test.sh bash|fish COMPLETIONS_DIR
set -euo pipefail
shell=$1
completions=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.lic b.DAT c.jsonl d.csv e.txt
mkdir sub

# command line (a trailing blank starts an empty word) | the words offered
cases=$(cat <<'TABLE'
pellam-cli ma|make
pellam-cli |check help make read settings
pellam-cli --v|--version
pellam-cli make --ty|--type
pellam-cli make --perm|--permanent
pellam-cli make --type n|node-locked
pellam-cli make --type floating --sharing user|user user-and-host
pellam-cli make --format |csv jsonl
pellam-cli make --input |- c.jsonl d.csv sub
pellam-cli make -o |- a.lic b.DAT sub
pellam-cli make --feature draw --vendor |
pellam-cli check |a.lic b.DAT sub
pellam-cli check --j|--json
pellam-cli read a.lic --c|--csv
pellam-cli settings |get set unset
pellam-cli settings set --f|--force
pellam |a.lic b.DAT sub
pellam --he|--help
TABLE
)

# Prints the words the shell offers for one command line, one a line.
offered_bash() {
    bash --norc --noprofile -c '
        source "$1/pellam-cli.bash"
        read -ra COMP_WORDS <<<"$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$2
        COMP_POINT=${#2}
        function=$(complete -p "${COMP_WORDS[0]}" | sed -E "s/.*-F ([^ ]+) .*/\1/")
        "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completions" "$1"
}

offered_fish() {
    fish --no-config -c '
        source $argv[1]/pellam-cli.fish
        source $argv[1]/pellam.fish
        complete -C $argv[2] | string replace -r "\t.*" ""; true' "$completions" "$1"
}

failures=0
while IFS='|' read -r line expected; do
    got=$("offered_$shell" "$line" | sed 's|/$||' | { grep -v '^$' || true; } | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$expected" ]]; then
        echo "FAIL [$line]: expected \"$expected\", got \"$got\""
        failures=$((failures + 1))
    fi
done <<<"$cases"
if ((failures)); then
    exit 1
fi
echo "$shell completion: every command line offered what it should"
