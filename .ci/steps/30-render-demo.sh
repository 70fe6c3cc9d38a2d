#!/bin/sh
# The README's main job: build, install the plug-in into ~/.vst and render the
# demo through it; the rendered audio, the dry material and the plot must all
# be there, and the plot must be a PNG, and the presets' files installed.
set -eu
scripts/demo.sh
demo=build/default/demo
for file in mellix-demo.wav mellix-demo-input.wav mellix-demo.png; do
    if [ ! -s "$demo/$file" ]; then
        echo "render demo: $demo/$file is missing" >&2
        exit 1
    fi
done
if [ "$(od -An -c -j1 -N3 "$demo/mellix-demo.png" | tr -d ' ')" != "PNG" ]; then
    echo "render demo: $demo/mellix-demo.png is not a PNG" >&2
    exit 1
fi
vst3="$HOME/.vst3/Mellix.vst3"
for file in "$vst3/Contents/x86_64-linux/Mellix.so" "$vst3/Contents/Resources/moduleinfo.json"; do
    [ -s "$file" ] || { echo "render demo: $file was not installed" >&2; exit 1; }
done
# The factory presets for the user: eight of each kind.
for pair in "$HOME/.vst3/presets/tallowpine/Mellix:vstpreset" \
    "$HOME/.local/share/mellix/presets/vst2:fxp" "$HOME/.lv2/mellix.lv2/presets:ttl"; do
    dir=${pair%:*}
    count=$(ls "$dir"/*."${pair##*:}" 2>/dev/null | wc -l)
    [ "$count" -eq 8 ] || { echo "render demo: $count presets in $dir, expected 8" >&2; exit 1; }
done
echo "render demo: $demo/mellix-demo.wav and its plot written; VST3 bundle in $vst3; presets installed"
