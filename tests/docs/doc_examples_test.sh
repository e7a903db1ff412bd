#!/usr/bin/env bash
# Every q804ctl example the documentation gives, run as written and in order on a fresh
# simulated keyboard in a fresh per-user folder: those of README.md, of the man pages and of
# every command's --help. They are read from the documents and from the program when the
# test runs, so a changed document is checked the moment it changes.
#
#   tests/docs/doc_examples_test.sh Q804CTL SOURCE_DIR
#
# What the documents keep to (README.md says so as well):
#  - An example is a line that starts with "q804ctl" or "build/bin/q804ctl": in README.md one
#    of a code block (indented by four), in a man page one between .nf and .fi under
#    EXAMPLES, in a --help one of the block under "Examples:" (indented by two). bash runs it
#    as it stands, from the folder of its document's run; one that does not say --simulate
#    gets it, so that no example needs a real keyboard.
#    The examples run in English (LC_ALL=C.UTF-8), in which the documents are written.
#  - An example exits 0, unless it ends with a comment "# exit N" (more words may follow):
#    then it exits N.
#  - A code block whose first line is a comment naming a file, "# NAME.EXT" and nothing else,
#    is that file: its lines (without the indentation) are written to NAME.EXT when the run
#    reaches it, for the examples after it.
# README.md and each man page run on a keyboard of their own; the helps of a
# command and of its subcommands share one, in the order "q804ctl COMMAND --help" names them.
set -euo pipefail
q804ctl=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The examples and files of a text as records, one a line: "E<TAB>example",
# "F<TAB>file name", "L<TAB>a line of that file", "Z". MODE: "markdown" (indented by four,
# anywhere), "help" (indented by two; examples only under "Examples:") or "man".
extract() {
    awk -v mode="$1" '
        function flush() { if (inFile) { print "Z"; inFile = 0 } }
        BEGIN {
            indent = mode == "markdown" ? "    " : "  "
            prevBlank = 1
        }
        mode == "man" {
            if ($0 ~ /^\.SH /) { section = $2 }
            if ($0 == ".nf") { block = 1; next }
            if ($0 == ".fi") { block = 0; next }
            if (section == "EXAMPLES" && block && $0 ~ /^q804ctl( |$)/) {
                line = $0
                gsub(/\\-/, "-", line)
                gsub(/\\\\/, "\\", line)
                print "E\t" line
            }
            next
        }
        {
            blank = $0 ~ /^[ \t]*$/
            indented = substr($0, 1, length(indent)) == indent
            body = substr($0, length(indent) + 1)
            if (inFile) {
                if (blank || !indented) { flush() } else { print "L\t" body; prevBlank = 0; next }
            }
            if (mode == "help") {
                if ($0 == "Examples:") { examples = 1 } else if (blank) { examples = 0 }
            }
            if (prevBlank && indented && body ~ /^# [A-Za-z0-9_.-]+\.[A-Za-z0-9]+$/) {
                print "F\t" substr(body, 3)
                inFile = 1
            } else if (indented && body ~ /^(build\/bin\/)?q804ctl( |$)/ &&
                       (mode == "markdown" || examples)) {
                print "E\t" body
            }
            prevBlank = blank
        }
        END { flush() }
    '
}

# Runs the records on standard input in a fresh folder; NAME names the document in
# messages. A document must give examples unless MAY_HAVE_NONE is given.
run_records() {
    local name=$1 mayHaveNone=${2:-}
    local dir
    dir=$(mktemp -d "$work/run.XXXXXX")
    mkdir -p "$dir/home" "$dir/run" "$dir/here"
    chmod 700 "$dir/run"
    local count=0 file="" record kind text
    while IFS= read -r record; do
        kind=${record%%$'\t'*}
        text=${record#*$'\t'}
        case $kind in
            F)
                file=$dir/here/$text
                : >"$file"
                ;;
            L) printf '%s\n' "$text" >>"$file" ;;
            Z) file="" ;;
            E)
                count=$((count + 1))
                local expected=0
                if [[ $text =~ [[:space:]]#[[:space:]]*exit[[:space:]]+([0-9]+)([^0-9].*)?$ ]]; then
                    expected=${BASH_REMATCH[1]}
                fi
                local rest=${text#build/bin/}
                rest=${rest#q804ctl}
                if [[ $rest != *--simulate* ]]; then
                    rest=" --simulate$rest"
                fi
                local code=0
                (
                    cd "$dir/here"
                    export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config \
                        XDG_DATA_HOME=$dir/home/.local/share XDG_CACHE_HOME=$dir/home/.cache \
                        XDG_STATE_HOME=$dir/home/.local/state XDG_RUNTIME_DIR=$dir/run \
                        Q804CTL=$q804ctl LC_ALL=C.UTF-8 LANG=C.UTF-8
                    exec bash -o pipefail -c "\"\$Q804CTL\"$rest" </dev/null >"$dir/out" 2>"$dir/err"
                ) || code=$?
                if ((code != expected)); then
                    fail "$name: '$text' exited $code, the document says $expected"
                    head -n 20 "$dir/out" | sed 's/^/    stdout: /' >&2
                    head -n 20 "$dir/err" | sed 's/^/    stderr: /' >&2
                fi
                ;;
        esac
    done
    echo "$name: $count examples"
    if ((count == 0)) && [[ -z $mayHaveNone ]]; then
        fail "$name: no examples found"
    fi
}

run_records README.md < <(extract markdown <"$source/README.md")
for page in "$source"/packaging/man/*.1; do
    # Only q804ctl's page must have examples; the configurator's has none of q804ctl.
    mayHaveNone=yes
    [[ $(basename "$page") == q804ctl.1 ]] && mayHaveNone=
    run_records "$(basename "$page")" $mayHaveNone < <(extract man <"$page")
done

# The commands as "q804ctl --help" lists them, and the subcommands each help points to.
commands=$("$q804ctl" --help | awk '/^Commands:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }')
[[ -n $commands ]] || fail "no commands in 'q804ctl --help'"
for command in $commands; do
    help=$("$q804ctl" "$command" --help)
    subcommands=$(grep -o "'q804ctl $command [a-z-]* --help'" <<<"$help" | awk '{ print $3 }' || true)
    for subcommand in $subcommands; do
        help+=$'\n\n'$("$q804ctl" "$command" "$subcommand" --help)
    done
    run_records "q804ctl $command --help" < <(extract help <<<"$help")
done

if ((failures > 0)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "every example works as its document says"
