#!/bin/sh
# Runs the renderer's examples as written, in the order written, in an empty
# folder, and fails on the first that exits non-zero: README.md's block of
# mellix-render commands (the sh block that holds them), or the examples that
# `mellix-render --help` prints. build/default/ in them stands for this build
# tree; mellix-render is the one built here, first on PATH.
# Lines that play or record sound (aplay, arecord) are skipped: a test machine
# has no sound card. A line that needs sox is skipped when sox is missing,
# unless REQUIRE is 1.
# Usage: readme_examples_test.sh readme|help README BUILD_DIR WORK_DIR REQUIRE
set -eu
what="$1"
readme="$2"
build="$3"
work="$4"
require="$5"
PATH="$build/bin:$PATH"
export PATH
rm -rf "$work"
mkdir -p "$work"
lines="$work.lines"
if [ "$what" = readme ]; then
    # The sh block that holds the first mellix-render line.
    awk '/^```sh$/ { inside = 1; block = ""; next }
         /^```$/ { if (inside && block ~ /mellix-render/) { printf "%s", block; exit } inside = 0; next }
         inside { block = block $0 "\n" }' "$readme" >"$lines"
else
    mellix-render --help | sed -n '/^Examples/,$p' | tail -n +2 | sed 's/^  //' >"$lines"
fi
[ -s "$lines" ] || { echo "no examples found ($what)"; exit 1; }
cd "$work"
ran=0
while IFS= read -r line; do
    [ -n "$line" ] || continue
    case "$line" in
    *aplay* | *arecord*)
        echo "skipped (needs a sound card): $line"
        continue
        ;;
    esac
    case "$line" in
    *sox\ *)
        if ! command -v sox >/dev/null 2>&1; then
            [ "$require" = 1 ] && { echo "sox is missing (Debian package sox)"; exit 1; }
            echo "skipped (sox is not installed): $line"
            continue
        fi
        ;;
    esac
    command=$(printf '%s\n' "$line" | sed "s#build/default/#$build/#g; s#build/default\\([ :]\\)#$build\\1#g")
    echo "+ $line"
    if ! sh -c "$command" </dev/null >"$work.out" 2>&1; then
        cat "$work.out"
        echo "failed: $line"
        exit 1
    fi
    ran=$((ran + 1))
done <"$lines"
echo "$ran examples ran"
