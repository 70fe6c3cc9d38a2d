#!/bin/sh
# Builds the plug-in and the renderer, installs the plug-ins (~/.vst,
# ~/.vst3, ~/.lv2, ~/.clap) and the factory presets' files
# (~/.vst3/presets/tallowpine/Mellix, ~/.local/share/mellix/presets/vst2; the
# LV2 ones are inside the bundle), and renders the demo through the installed
# plug-in, as a DAW would load it:
# build/default/demo/mellix-demo.wav (the processed material),
# mellix-demo-input.wav (the dry material) and mellix-demo.png (what the
# effect did).
set -eu
cd "$(dirname "$0")/.."
# MELLIX_USER_INSTALL: the plug-ins go into the per-user folders.
cmake --preset default -DMELLIX_USER_INSTALL=ON
# Only what is installed and run: the four plug-ins, their presets and the
# renderer.
cmake --build --preset default --target mellix_vst2_module mellix_vst3_module mellix_clap_module mellix_lv2_module \
    mellix_preset_file_set mellix-render
# The plug-ins and their presets (the renderer runs from the build tree).
for component in vst vst3 lv2 clap; do
    cmake --install build/default --component "$component"
done
mkdir -p build/default/demo
build/default/bin/mellix-render --plugin "$HOME/.vst/Mellix.so" \
    --demo build/default/demo/mellix-demo.wav
