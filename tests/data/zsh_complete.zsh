#!/usr/bin/env zsh
# Prints, one a line, the words that zsh's completion offers for a command
# line, with the completion functions of COMPLETION_DIR loaded. zsh completes
# only inside its line editor, so a zsh runs in a pseudo-terminal, gets the
# line and a Tab, and records every word its completion adds.
#   zsh_complete.zsh COMPLETION_DIR 'COMMAND LINE'
emulate -L zsh
zmodload zsh/zpty
dir=$1
line=$2
out=$(mktemp)
zpty shell zsh -f -i
zpty -w shell "PROMPT=''; fpath=(${(q)dir} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell "zstyle ':completion:*' insert-tab false; bindkey '^I' complete-word"
# compadd records the words it adds, except when a caller only asks which
# words would match (-O, -A, -D).
zpty -w shell "compadd() {
    if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi
    local -a added; builtin compadd -A added \"\$@\"; print -rl -- \$added >> ${(q)out}
    builtin compadd \"\$@\"
}"
zpty -w shell "comppostfuncs=(completion-done); completion-done() { print -r -- '<done>' >> ${(q)out}; exit }"
zpty -n -w shell "$line"$'\t'
for i in {1..400}; do
    grep -q '^<done>$' $out 2>/dev/null && break
    sleep 0.05
done
zpty -d shell
if ! grep -q '^<done>$' $out; then
    print -u2 "zsh did not complete \"$line\""
    rm -f $out
    exit 1
fi
grep -v '^<done>$' $out
rm -f $out
