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
cmake --preset default
cmake --build --preset default
cmake --install build/default
mkdir -p build/default/demo
build/default/bin/mellix-render --plugin "$HOME/.vst/Mellix.so" \
    --demo build/default/demo/mellix-demo.wav
