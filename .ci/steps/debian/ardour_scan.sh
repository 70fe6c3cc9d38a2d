#!/bin/sh
# Ardour 7's scanners index the installed plug-ins: the VST3 bundle and the
# VST 2.4 module, judged by the cache files they write (they exit 0 even on
# failure). Usage: ardour_scan.sh VST3_BUNDLE VST2_MODULE
set -eu
bundle="$1"
vst2="$2"
libdir=/usr/lib/ardour7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"
LD_LIBRARY_PATH="$libdir" timeout 60 "$libdir/ardour-vst3-scanner" -f -q "$bundle"
cache=$(ls "$HOME"/.cache/ardour7/vst/*.v3i 2>/dev/null | head -n 1)
[ -n "$cache" ] || { echo "Ardour's VST3 scanner wrote no cache file for $bundle"; exit 1; }
for expected in 'name="Mellix"' 'vendor="tallowpine"' 'n_inputs="2"' 'n_outputs="2"'; do
    grep -qF "$expected" "$cache" || { echo "Ardour's VST3 cache lacks $expected"; exit 1; }
done
grep -qF "$bundle" "$cache" || { echo "Ardour's VST3 cache does not name $bundle"; exit 1; }
LD_LIBRARY_PATH="$libdir" timeout 60 "$libdir/ardour-vst-scanner" -f -q "$vst2"
ls "$HOME"/.cache/ardour7/vst/*.v2i >/dev/null 2>&1 ||
    { echo "Ardour's VST 2.4 scanner wrote no cache file for $vst2"; exit 1; }
grep -qF 'Mellix' "$HOME"/.cache/ardour7/vst/*.v2i || { echo "Ardour's VST 2.4 cache lacks Mellix"; exit 1; }
echo "ardour: indexes $bundle and $vst2"
