#!/bin/bash
# The bash completion as bash runs it: the script sourced, the completion
# function called with COMP_WORDS and COMP_CWORD, its COMPREPLY compared.
# After --preset it offers the factory presets' slugs, exactly the slugs
# `mellix-render --list-presets` prints, and preset files.
# Usage: completion_test.sh MELLIX_RENDER COMPLETION SCRATCH_DIR
set -eu
render=$1
completion=$2
dir=$3
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
# shellcheck source=/dev/null
source "$completion"
complete -p mellix-render | grep -q -- '-F _mellix_render' || {
    echo "the script registers no completion for mellix-render"
    exit 1
}

# The words offered for the command line "$@" (the last word being
# completed), sorted, one line.
offered() {
    COMP_WORDS=(mellix-render "$@")
    COMP_CWORD=$#
    COMP_LINE="mellix-render $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _mellix_render mellix-render "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

# The slug column of the listing (the header line and the note left out).
slugs=$("$render" --list-presets | sed '1d; /^level:/d' | cut -c24-46 | sed 's/ *$//' | sort |
    tr '\n' ' ' | sed 's/ $//')
[ -n "$slugs" ] || { echo "--list-presets printed no slugs"; exit 1; }

failed=0
check() { # expected, then the words
    expected=$1
    shift
    got=$(offered "$@")
    if [ "$got" != "$expected" ]; then
        echo "mellix-render $* <TAB>: offered [$got], expected [$expected]"
        failed=1
    fi
}

check "$slugs" --preset ""
check "drum-bus-tame" --preset dr
check "acoustic-pick-soften" in.wav out.wav --preset ac
check "heavy" --set Mellix=0.5 --preset he
check "" --preset zz
check "--preset" --pres
check "--list-presets" --list
check "double" --bits d
check "raw" -t r
check "16 24 32 double float" --input-bits ""
# Files too: a preset file of the user's beside the slugs.
touch mywarm.fxp drum-notes.fxb
check "drum-bus-tame drum-notes.fxb" --preset dr
check "mywarm.fxp" --preset my
# --save-preset names a new file: no slugs there.
check "drum-notes.fxb" --save-preset dr
exit $failed
