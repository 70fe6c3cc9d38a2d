#!/bin/sh
# Every option `mellix-render --help` lists is documented in the man page and
# offered by the bash completion, and the man page gives every exit status
# the help names.
# Usage: man_page_test.sh MELLIX_RENDER MAN_PAGE COMPLETION
set -eu
render="$1"
page="$2"
completion="$3"
help=$("$render" --help)
# The option lines: two spaces, then the names, comma separated.
options=$(printf '%s\n' "$help" | sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n')
[ -n "$options" ] || { echo "no options found in --help"; exit 1; }
# The page as a reader sees its words: roff's \- is a plain hyphen.
text=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page")
status=0
for option in $options; do
    if ! printf '%s\n' "$text" | grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)"; then
        echo "the man page does not document $option"
        status=1
    fi
    if ! grep -qE -- "(^|[ \"])$option([ \"]|\$)" "$completion"; then
        echo "the bash completion does not offer $option"
        status=1
    fi
done
for code in 0 1 2; do
    printf '%s\n' "$help" | grep -q "Exit status:.* $code " || continue
    printf '%s\n' "$text" | sed -n '/^\.SH EXIT STATUS/,/^\.SH [^E]/p' | grep -qx "\.B $code" || {
        echo "the man page does not give exit status $code"
        status=1
    }
done
printf '%s\n' "$text" | grep -q '^\.B 128 + N' || { echo "the man page leaves out 128 + N"; status=1; }
exit "$status"
