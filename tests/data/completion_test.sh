#!/usr/bin/env bash
# Loads the shell completion of pellam-cli and pellam into a real shell and
# checks what it offers for each command line of the table below, in a
# directory holding one file of each kind the commands read or write. With
# PELLAM_CLI it also checks that each command's flags, as its help lists
# them, are the flags the completion offers, so that neither drifts from the
# other.
#   completion_test.sh bash|fish|zsh COMPLETIONS_DIR [PELLAM_CLI]
set -euo pipefail
shell=$1
completions=$(cd "$2" && pwd)
cli=${3:+$(realpath "$3")}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.lic b.DAT c.jsonl d.csv e.txt
mkdir sub

# command line (a trailing blank starts an empty word) | the words offered
cases=$(cat <<'TABLE'
pellam-cli ma|make
pellam-cli |check help issued make read renew settings verify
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
pellam-cli settings get Vendor|Vendor Daemon Vendor Data Vendor Name
pellam-cli settings unset Version T|TCP/IP Port
pellam-cli settings get Version |
pellam-cli settings set Version 2.5 Vendor\ N|Vendor Name
pellam-cli settings set Version |
pellam |a.lic b.DAT sub
pellam --he|--help
pellam-cli iss|issued
pellam-cli issued |import show
pellam-cli issued --expiring-w|--expiring-within
pellam-cli issued --customer |
pellam-cli issued --customer acme |import show
pellam-cli issued import |- a.lic b.DAT c.jsonl sub
pellam-cli issued show --h|--help
pellam-cli verify |a.lic b.DAT sub
pellam-cli verify --j|--json
pellam-cli ren|renew
pellam-cli renew 3 --perm|--permanent
pellam-cli renew 3 --days 30 -o |- a.lic b.DAT sub
pellam-cli renew 3 --cust|--customer
pellam-cli make --no|--no-record
TABLE
)

# Prints the words the shell offers for one command line, one a line.
offered_bash() {
    bash --norc --noprofile -c '
        source "$1/pellam-cli.bash"
        # Words split at blanks, except a blank escaped with a backslash.
        read -ra COMP_WORDS <<<"${2//\\ /$3}"
        COMP_WORDS=("${COMP_WORDS[@]//$3/\\ }")
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$2
        COMP_POINT=${#2}
        function=$(complete -p "${COMP_WORDS[0]}" | sed -E "s/.*-F ([^ ]+) .*/\1/")
        "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completions" "$1" $'\001'
}

offered_fish() {
    fish --no-config -c '
        source $argv[1]/pellam-cli.fish
        source $argv[1]/pellam.fish
        complete -C $argv[2] | string replace -r "\t.*" ""; true' "$completions" "$1"
}

offered_zsh() {
    zsh -f "$here/zsh_complete.zsh" "$completions" "$1"
}

# The cases run side by side: each shell spends most of its time starting.
n=0
while IFS='|' read -r line expected; do
    n=$((n + 1))
    ("offered_$shell" "$line" >"$work/offered.$n" 2>&1) &
done <<<"$cases"
wait

failures=0
n=0
while IFS='|' read -r line expected; do
    n=$((n + 1))
    # zsh quotes the words it would insert; they are compared unquoted.
    got=$(sed 's|/$||; s|\\||g' "$work/offered.$n" | { grep -v '^$' || true; } | sort -u \
        | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$expected" ]]; then
        echo "FAIL [$line]: expected \"$expected\", got \"$got\""
        failures=$((failures + 1))
    fi
done <<<"$cases"

# The long flags of one command as its help lists them (the first flag of
# each option line), without --help.
help_flags() {
    "$cli" "$@" --help | sed -nE 's/^ +(-[a-zA-Z],)?(--[a-z][a-z-]*).*/\2/p' | grep -vx -- --help | sort -u
}

if [[ -n $cli ]]; then
    for command in make check read settings "settings set" issued verify renew; do
        read -ra words <<<"$command"
        expected=$(help_flags "${words[@]}" | tr '\n' ' ')
        got=$("offered_$shell" "pellam-cli $command --" | grep -- '^--' | grep -vx -- --help | sort -u \
            | tr '\n' ' ')
        if [[ $got != "$expected" ]]; then
            echo "FAIL [pellam-cli $command --]: the help lists \"$expected\", the completion offers \"$got\""
            failures=$((failures + 1))
        fi
    done
fi

if ((failures)); then
    exit 1
fi
echo "$shell completion: every command line offered what it should"
