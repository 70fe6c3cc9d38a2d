#!/bin/sh
# The release archives are reproducible: the Linux archives (x86_64,
# aarch64, armhf; each with the VST3 bundle of all three) are built twice
# from copies of the tree in two different folders, one after the other (so
# at different times, with the copies' files of different ages), and the two
# must be byte-identical. The Windows zips go through the same release.sh
# rules (the same prefix maps, normalised entries and times, the commit's
# SOURCE_DATE_EPOCH, and no PE link time), so the CI builds only the Linux
# archives twice; scripts/release.sh without --linux-only builds all five.
# The ARM builds need scripts/setup-arm.sh (.ci/steps/25-arm.sh ran it).
set -eu
sh scripts/setup-arm.sh >/dev/null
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
    sh "$work/$copy/scripts/release.sh" --linux-only "$work/out-${copy%%/*}" >/dev/null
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
