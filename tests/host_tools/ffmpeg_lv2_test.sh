#!/bin/sh
# ffmpeg's lv2 filter renders through the build's LV2 bundle (found through
# LV2_PATH, which the test environment points at the build tree) the same
# float samples, bit for bit, as mellix-render does for the same settings,
# with the command docs/hosts.md gives: the URI's colons escaped twice (once
# for the filter graph, once for the option), the ports by their symbols.
# Exits 77 (skipped) without ffmpeg or its lv2 filter, unless
# MELLIX_REQUIRE_HOST_TOOLS is 1.
# Usage: ffmpeg_lv2_test.sh MELLIX_RENDER WORK_DIR REQUIRE
set -eu
render="$1"
work="$2"
require="${MELLIX_REQUIRE_HOST_TOOLS:-$3}"
missing() {
    if [ "$require" = 1 ]; then
        echo "$1 (Debian package ffmpeg)"
        exit 1
    fi
    echo "skipped: $1"
    exit 77
}
command -v ffmpeg >/dev/null 2>&1 || missing "ffmpeg is not installed"
ffmpeg -hide_banner -filters 2>/dev/null | grep -q ' lv2 ' || missing "this ffmpeg has no lv2 filter"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$render" --demo demo.wav -q
# Settings that move every parameter off its default, and the defaults.
for settings in "0.7 0.9 0.6" "0.85 0.8307 1" "0 1 1"; do
    set -- $settings
    ffmpeg -hide_banner -loglevel error -nostdin -y -i demo-input.wav \
        -af "lv2=p=urn\\\\:tallowpine\\\\:mellix:c=mellix=$1|output=$2|drywet=$3" \
        -f f32le ffmpeg.raw
    "$render" demo-input.wav - --type raw --bits float -q --plugin urn:tallowpine:mellix \
        --set mellix="$1" --set output="$2" --set drywet="$3" >render.raw
    [ -s render.raw ] || { echo "mellix-render wrote nothing"; exit 1; }
    if ! cmp ffmpeg.raw render.raw; then
        echo "ffmpeg's lv2 filter and mellix-render differ with Mellix $1, Output $2, Dry/Wet $3"
        exit 1
    fi
    echo "identical: Mellix $1, Output $2, Dry/Wet $3 ($(wc -c <render.raw) bytes)"
done
