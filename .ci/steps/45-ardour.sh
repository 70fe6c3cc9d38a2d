#!/bin/sh
# Ardour 7, a real VST3 host: its scanner indexes the bundle, and a headless
# session renders through it bit-identical to the VST 2.4 module; another
# lists the LV2 and VST3 factory presets by name and applies them. Ardour is
# large, so it is installed here rather than in scripts/setup-debian.sh, and
# only this step requires it.
set -eu
export DEBIAN_FRONTEND=noninteractive
if ! dpkg -s ardour >/dev/null 2>&1; then
    apt-get install -y -qq --no-install-recommends ardour >/dev/null
fi
cmake --preset ci >/dev/null
cmake --build --preset ci --target mellix_vst3_module mellix_vst2_module mellix_lv2_module mellix_preset_file_set
MELLIX_REQUIRE_HOST_TOOLS=1 ctest --preset ci -R '^ardour_'
