#!/usr/bin/env bash
# The bash completion of q804ctl, driven as bash drives it: COMP_WORDS split as readline
# splits a line (at spaces and at '='), the completion function called, its COMPREPLY
# checked against a table of cases. The options come from the built q804ctl's --help; each
# option offered is also given to the command, whose parser must know it.
#
#   tests/packaging/completion_test.sh COMPLETION_FILE Q804CTL
set -uo pipefail
completion=$(realpath "$1")
q804ctl=$(realpath "$2")
bash_completion=/usr/share/bash-completion/bash_completion
[[ -r $bash_completion ]] || { echo "FAIL: $bash_completion is missing (package bash-completion)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Files for the file-name cases.
touch "$work/kb.state" "$work/kb.stuff" "$work/backup.fwc" "$work/notes.txt"
cd "$work" || exit 1

# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: $completion does not load"; exit 1; }
declare -F _q804ctl >/dev/null || { echo "FAIL: $completion defines no _q804ctl"; exit 1; }

# complete LINE: prints the completions of the end of LINE, one a line, sorted.
complete_line() {
    local line=$1
    local spaced=${line//=/ = }
    local -a words
    read -ra words <<<"$spaced"
    [[ $line == *' ' ]] && words+=("")
    words[0]=$q804ctl
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE="$q804ctl${line#q804ctl}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _q804ctl q804ctl "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

# line | completions that must be offered | completions that must not be
cases=(
    "q804ctl li|lighting|"
    "q804ctl --simulate=kb.state li|lighting|"
    "q804ctl --simulate=kb.st|kb.state kb.stuff|backup.fwc"
    "q804ctl --simulate=kb.state sim new kb.s|kb.state kb.stuff|"
    "q804ctl --sim|--simulate|"
    "q804ctl show --|--json --help|--from-keyboard"
    "q804ctl restore --|--help|--json --from-keyboard"
    "q804ctl backup --|--from-keyboard|--json"
    "q804ctl show |backup.fwc|notes.txt"
    "q804ctl assign --|--profile --help|--json"
    "q804ctl assign --profile |1 2 3|--json"
    "q804ctl apply --|--all --help|--json"
    "q804ctl colours |mode paint|"
    "q804ctl colours mode --|--profile|--json"
    "q804ctl colours paint --|--profile|"
    "q804ctl lighting set --col|--colour --colourful --colour-choice|"
    "q804ctl lighting set --direction |first second|"
    "q804ctl lighting show --|--json --profile|--effect"
    "q804ctl sim new --|--firmware --force --macro-units --effects|--json"
    "q804ctl sim dump --|--json|--force"
    "q804ctl macro import --|--replace --json|--force"
    "q804ctl macro delete --|--force|--json --replace"
    "q804ctl macro list --|--json|--force --replace"
    "q804ctl preview --|--frames --seed --effect|--profile"
)
"$q804ctl" sim new "$work/parser.state" >/dev/null || { echo "FAIL: q804ctl sim new"; exit 1; }
failures=0
for case in "${cases[@]}"; do
    IFS='|' read -r line wanted unwanted <<<"$case"
    got=$(complete_line "$line")
    for word in $wanted; do
        grep -qxF -- "$word" <<<"$got" || {
            echo "FAIL: '$line<TAB>' does not offer $word; it offers: $(tr '\n' ' ' <<<"$got")"
            failures=$((failures + 1))
        }
    done
    for word in $unwanted; do
        if grep -qxF -- "$word" <<<"$got"; then
            echo "FAIL: '$line<TAB>' offers $word, which the command rejects"
            failures=$((failures + 1))
        fi
    done
    # The command as typed so far, without the word being completed.
    read -ra command <<<"${line% *}"
    for word in $got; do
        [[ $word == --* ]] || continue
        said=$("$q804ctl" --simulate="$work/parser.state" "${command[@]:1}" "$word" </dev/null 2>&1)
        if grep -q "unknown option" <<<"$said"; then
            echo "FAIL: '$line<TAB>' offers $word, which the command rejects: $said"
            failures=$((failures + 1))
        fi
    done
done
((failures == 0)) || exit 1
echo "${#cases[@]} completion cases passed"
