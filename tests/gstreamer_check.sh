#!/bin/sh
# GStreamer's LV2 element over the built bundle: gst-inspect-1.0 lists
# Mellix as a stereo audio filter with its three writable properties and the
# read-only meter, and a render through it gives the bytes mellix-render
# gives through the same bundle (float path, same settings).
# Usage: gstreamer_check.sh GST_INSPECT GST_LAUNCH RENDER BUNDLE WORK_DIR REQUIRE [PRELOAD]
# LV2_PATH comes from the tests' environment; PRELOAD is the sanitizer
# runtime GStreamer needs to load an instrumented module. Exits 77 (skipped)
# when GStreamer or its LV2 plugin is missing, unless REQUIRE is 1.
set -u
inspect=$1 launch=$2 render=$3 bundle=$4 work=$5 require=$6 preload=${7:-}

skip() {
    echo "$1"
    if [ "$require" = 1 ]; then
        echo "host tools are required"
        exit 1
    fi
    exit 77
}
fail() {
    echo "FAIL: $1"
    exit 1
}

gst() { # tool, arguments...
    if [ -n "$preload" ]; then
        LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 "$@"
    else
        "$@"
    fi
}

[ -x "$inspect" ] || skip "missing host tool: gst-inspect-1.0"
[ -x "$launch" ] || skip "missing host tool: gst-launch-1.0"
rm -rf "$work"
mkdir -p "$work" || fail "cannot make $work"
# A registry of the test's own, so that the element list is this bundle's.
export GST_REGISTRY="$work/registry.bin"
gst "$inspect" lv2 >"$work/lv2.txt" 2>&1 || skip "missing host tool: GStreamer's lv2 plugin"

# The element's name is the plug-in URI with ':' made '-'.
element=urn-tallowpine-mellix
grep -q "$element: Mellix" "$work/lv2.txt" || fail "lv2 lists no $element: $(cat "$work/lv2.txt")"
gst "$inspect" "$element" >"$work/element.txt" 2>&1 || fail "gst-inspect-1.0 $element failed"
for property in mellix output drywet; do
    grep -A1 "^  $property  *:" "$work/element.txt" | grep -q "readable, writable" ||
        fail "no writable property $property: $(cat "$work/element.txt")"
done
grep -A1 "^  gain-change  *:" "$work/element.txt" | grep -q "flags: readable, controllable" ||
    fail "no read-only gain-change property"
# One stereo sink and one stereo source: an audio filter.
[ "$(grep -c 'channels: 2' "$work/element.txt")" = 2 ] ||
    fail "the pads are not one stereo input and one stereo output"
grep -q "SINK template: 'sink'" "$work/element.txt" || fail "no sink pad"
grep -q "SRC template: 'src'" "$work/element.txt" || fail "no src pad"

# Square waves: loud steps the chain softens.
gst "$launch" -q audiotestsrc wave=square freq=220 volume=0.8 samplesperbuffer=1000 num-buffers=48 \
    ! audio/x-raw,format=F32LE,rate=48000,channels=2,layout=interleaved \
    ! filesink location="$work/in.raw" || fail "cannot make the input"
gst "$launch" -q filesrc location="$work/in.raw" \
    ! rawaudioparse format=pcm pcm-format=f32le sample-rate=48000 num-channels=2 \
    ! "$element" mellix=0.7 output=0.5 drywet=0.8 \
    ! filesink location="$work/gstreamer.raw" || fail "the render through GStreamer failed"
"$render" --plugin "$bundle" --input-type raw --input-rate 48000 --input-channels 2 \
    --input-bits float --set mellix=0.7 --set output=0.5 --set drywet=0.8 -t raw --bits float \
    --quiet "$work/in.raw" "$work/renderer.raw" || fail "mellix-render failed"
[ -s "$work/gstreamer.raw" ] || fail "GStreamer wrote nothing"
cmp "$work/in.raw" "$work/gstreamer.raw" >/dev/null && fail "the element passed its input unchanged"
cmp "$work/gstreamer.raw" "$work/renderer.raw" || fail "GStreamer's render differs from mellix-render's"
echo "GStreamer lists $element and renders the bytes mellix-render does"
