#!/usr/bin/env zsh
# One zsh session completes pellam-cli's first word and then pellam's: once
# the completion of one name has been loaded, the other must still be offered
# its own words (pellam takes a licence file, never pellam-cli's commands).
# zsh completes only inside its line editor, so it runs in a pseudo-terminal.
#   zsh_both_names_test.zsh COMPLETION_DIR
emulate -L zsh
zmodload zsh/zpty
dir=${1:A}
work=$(mktemp -d)
touch $work/{a.lic,b.DAT,c.jsonl}
mkdir $work/sub
out=$work/offered

zpty shell zsh -f -i
zpty -w shell "cd ${(q)work}; PROMPT=''; fpath=(${(q)dir} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell "zstyle ':completion:*' insert-tab false; bindkey '^I' complete-word"
# compadd records the words it adds, except when a caller only asks which
# words would match (-O, -A, -D); each completion ends with a line <done>.
zpty -w shell "compadd() {
    if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi
    local -a added; builtin compadd -A added \"\$@\"; print -rl -- \$added >> ${(q)out}
    builtin compadd \"\$@\"
}"
zpty -w shell "completion-done() { print -r -- '<done>' >> ${(q)out} }"

# How many completions have ended so far.
completions_done() {
    local n=0
    [[ -f $out ]] && n=$(grep -c '^<done>$' $out)
    print ${n:-0}
}

# Completes `line` and waits until the completion has ended.
complete_line() {
    local done_before=$(completions_done)
    # The hook runs once per completion; the line is emptied before it is set.
    zpty -w shell "comppostfuncs=(completion-done)"
    zpty -n -w shell "$1"$'\t'
    for i in {1..400}; do
        (( $(completions_done) > done_before )) && return 0
        sleep 0.05
    done
    print -u2 "zsh did not complete \"$1\""
    return 1
}

failed=0
complete_line 'pellam-cli ' || failed=1
zpty -n -w shell $'\C-u'
complete_line 'pellam ' || failed=1
zpty -d shell

# The words of each completion, sorted, on one line each.
offered=("${(@f)$(awk '/^<done>$/ { print line; line = ""; next } { sub(/\/$/, ""); gsub(/\\/, ""); line = line ? line " " $0 : $0 }' $out)}")
rm -rf $work
expected=("check help issued make read renew settings verify" "a.lic b.DAT sub")
for i in 1 2; do
    got=${(j: :)${(ou)${=offered[i]}}}
    if [[ $got != $expected[i] ]]; then
        print "FAIL [${${:-pellam-cli pellam}[(w)i]} ]: expected \"$expected[i]\", got \"$got\""
        failed=1
    fi
done
(( failed )) && exit 1
print "zsh completion: pellam-cli and then pellam each offered their own words"
