#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the q804ctl man page with a COMMAND REFERENCE section made from the commands' own
# --help, so that the page names every option, the TARGET grammar of assign and the macro
# text format exactly as the program does. The section goes before EXIT STATUS; the
# exit codes each help repeats are left to that section.
#
#   packaging/man/command_reference.sh Q804CTL PAGE_IN PAGE_OUT
set -euo pipefail
q804ctl=$1
page_in=$2
page_out=$3

# A help text as roff: verbatim, with roff's escape and control characters neutralised.
as_roff() {
    awk '
        /^Exit codes:/ { skip = 1 }
        skip && NF == 0 { skip = 0; next }
        skip { next }
        {
            gsub(/\\/, "\\e")
            gsub(/-/, "\\-")
            if ($0 ~ /^[.\047]/) $0 = "\\&" $0
            print
        }'
}

reference() {
    echo ".SH COMMAND REFERENCE"
    echo "Each command's \\fB\\-\\-help\\fR, as the program prints it."
    local command sub help
    local commands
    commands=$("$q804ctl" --help | awk '/^Commands:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }')
    [[ -n $commands ]] || { echo "no commands in 'q804ctl --help'" >&2; exit 1; }
    for command in $commands; do
        help=$("$q804ctl" "$command" --help)
        echo ".SS \"q804ctl $command\""
        echo ".nf"
        as_roff <<<"$help"
        echo ".fi"
        for sub in $(grep -o "'q804ctl $command [a-z-]* --help'" <<<"$help" | awk '{ print $3 }'); do
            echo ".SS \"q804ctl $command $sub\""
            echo ".nf"
            "$q804ctl" "$command" "$sub" --help | as_roff
            echo ".fi"
        done
    done
}

# Through the environment, which awk takes as it is (-v would read the backslashes).
section=$(reference)
export section
awk '/^\.SH EXIT STATUS/ { print ENVIRON["section"] } { print }' \
    "$page_in" >"$page_out.tmp"
grep -q '^\.SH COMMAND REFERENCE' "$page_out.tmp" || { echo "$page_in has no EXIT STATUS section" >&2; exit 1; }
mv "$page_out.tmp" "$page_out"
