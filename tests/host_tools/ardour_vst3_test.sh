#!/bin/sh
# Ardour 7, a real third-party VST3 host: its scanner indexes the bundle
# (judged by the cache file it writes, as it exits 0 even on failure), and a
# headless session runs the bundle bit-identical to the VST 2.4 module at
# Ardour's block size (ardour_session.lua), both taken from the build tree
# whatever else is installed.
# Skips (77) without Ardour unless MELLIX_REQUIRE_HOST_TOOLS=1 is in the
# environment (ardour_setup.sh).
# Usage: ardour_vst3_test.sh VST3_BUNDLE VST2_MODULE
set -u
bundle="$1"
vst2="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour_setup.sh"
mkdir -p "$HOME/.config/ardour7/scripts" "$work/vst"
cp "$here/ardour_signal.lua" "$here/ardour_flip.lua" "$here/ardour_meter.lua" \
    "$HOME/.config/ardour7/scripts/"
# Keep the build time: Ardour trusts a VST 2.4 cache entry only when it is
# newer than the module.
cp -p "$vst2" "$work/vst/"
# Ardour's own processes carry no sanitizer runtime, and with one preloaded
# its session tool stalls: a sanitizer build of the bundle is not tried.
if ldd "$bundle/Contents/x86_64-linux/Mellix.so" 2>/dev/null | grep -q 'libasan\|libubsan\|libtsan'; then
    echo "a sanitizer build: Ardour cannot load it"
    exit 77
fi

LD_LIBRARY_PATH="$libdir" timeout 60 "$scanner" -f -q "$bundle"
cache=$(ls "$HOME"/.cache/ardour7/vst/*.v3i 2>/dev/null | head -n 1)
[ -n "$cache" ] || { echo "the VST3 scanner wrote no cache file"; exit 1; }
cat "$cache"
for expected in 'uid="5653546D656C6C6D656C6C6978000000"' 'name="Mellix"' 'vendor="tallowpine"' \
    'category="Fx|Dynamics"' 'n_inputs="2"' 'n_outputs="2"' 'n_midi_inputs="0"'; do
    grep -qF "$expected" "$cache" || { echo "scanner cache lacks $expected"; exit 1; }
done
LD_LIBRARY_PATH="$libdir" timeout 60 "$libdir/ardour-vst-scanner" -f -q "$work/vst/$(basename "$vst2")"

export VST3_PATH="$(dirname "$bundle")" LXVST_PATH="$work/vst"
session="$work/session"
ardour_lua "$work/build.log" "$here/ardour_session.lua" build "$session"
grep -q '^RESULT built' "$work/build.log" || { cat "$work/build.log"; exit 1; }
ardour_lua "$work/render.log" "$here/ardour_session.lua" render "$session"
grep -E '^(block size|VST3|VST 2.4|null render|FAIL)' "$work/render.log"
# The three controls, then the read-only gain-change meter.
grep -q '^VST3 parameters: Mellix, Output, Dry/Wet, Gain change$' "$work/render.log" ||
    { echo "Ardour does not list the three parameters and the meter"; cat "$work/render.log"; exit 1; }
grep -q '^RESULT ok' "$work/render.log" || { cat "$work/render.log"; exit 1; }
echo "ok"
