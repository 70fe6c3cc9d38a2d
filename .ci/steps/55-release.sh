#!/bin/sh
# The release archives are reproducible: the x86_64 Linux archive is built
# twice from copies of the tree in two different folders, one after the
# other (so at different times, with the copies' files of different ages),
# and the two must be byte-identical. The ARM archives and the Windows zips
# go through the same release.sh rules (the same prefix maps, normalised
# entries and times, the commit's SOURCE_DATE_EPOCH, and no PE link time);
# to keep CI's time the check builds the x86_64 archive alone
# (--x86_64-only, its VST3 bundle with its own binary); scripts/release.sh
# without options builds all five archives, each Linux one with the VST3
# binaries of all three architectures.
set -eu
repo=$(pwd)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
work="$repo/build/repro"
rm -rf "$work"
copies="a/mellix b/deeper/other-name"
# Both copies first, so that both hold the same files.
for copy in $copies; do
    mkdir -p "$work/$copy"
    git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$work/$copy"
done
for copy in $copies; do
    sh "$work/$copy/scripts/release.sh" --x86_64-only "$work/out-${copy%%/*}" >/dev/null
done
status=0
for file in $(cd "$work/out-a" && ls); do
    if cmp "$work/out-a/$file" "$work/out-b/$file"; then
        echo "reproducible: $file"
    else
        echo "differs between the two builds: $file"
        status=1
    fi
done
[ "$status" = 0 ] || exit 1
cat "$work/out-a/SHA256SUMS"
rm -rf "$work"
