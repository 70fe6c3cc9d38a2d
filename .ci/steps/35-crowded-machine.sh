#!/bin/sh
# The suite on a machine that already has other vendors' plug-ins and two
# installs of Mellix: Debian's plug-in packages in /usr/lib/{lv2,vst,vst3,clap},
# Mellix for the user (the main job, in ~/.vst, ~/.vst3, ~/.lv2, ~/.clap)
# and system-wide in /usr/local. No test may look at any of them, so the
# whole suite, the Ardour tests included, must pass as it does on a bare
# machine. The /usr/local copy is removed again at the end, so the later
# steps see only what they install themselves.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends calf-plugins lsp-plugins-lv2 lsp-plugins-vst \
    x42-plugins zam-plugins dpf-plugins ardour >/dev/null
build=build/ci
[ -d "$HOME/.lv2/mellix.lv2" ] || scripts/demo.sh
cmake --install "$build" --prefix /usr/local >/dev/null
manifest=$(mktemp)
cp "$build/install_manifest.txt" "$manifest"
remove_system_copy() {
    xargs -d '\n' rm -f <"$manifest"
    rm -f "$manifest"
    for dir in /usr/local/lib/vst3/Mellix.vst3 /usr/local/lib/lv2/mellix.lv2 \
        /usr/local/share/vst3/presets/tallowpine /usr/local/share/mellix \
        /usr/local/share/doc/mellix; do
        [ ! -d "$dir" ] || find "$dir" -depth -type d -empty -delete
    done
}
trap remove_system_copy EXIT
for file in "$HOME/.lv2/mellix.lv2/manifest.ttl" "$HOME/.vst/Mellix.so" "$HOME/.clap/Mellix.clap" \
    "$HOME/.vst3/Mellix.vst3/Contents/Resources/moduleinfo.json" \
    /usr/local/lib/lv2/mellix.lv2/manifest.ttl /usr/local/lib/vst/Mellix.so \
    /usr/local/lib/clap/Mellix.clap /usr/local/lib/vst3/Mellix.vst3/Contents/Resources/moduleinfo.json \
    /usr/lib/lv2/lsp-plugins.lv2/manifest.ttl; do
    [ -e "$file" ] || { echo "crowded machine: $file is missing" >&2; exit 1; }
done
echo "crowded machine: $(ls /usr/lib/lv2 | wc -l) LV2 bundles in /usr/lib/lv2, Mellix in ~ and /usr/local"
MELLIX_REQUIRE_HOST_TOOLS=1 ctest --preset ci
