#!/bin/sh
# Ardour 7 with the factory presets: a headless session lists the eight LV2
# presets of the bundle (as factory presets) and the eight .vstpreset files
# in the user's VST3 preset folder (where the install puts them; as the
# user's, so not same-named files of a Mellix installed elsewhere) by name,
# and applies each (ardour_presets.lua).
# Skips (77) without Ardour unless MELLIX_REQUIRE_HOST_TOOLS=1 is in the
# environment (ardour_setup.sh), and for a sanitizer build.
# Usage: ardour_presets_test.sh LV2_DIR VST3_BUNDLE VST3_PRESET_DIR TABLE
#        (TABLE: one "name=mellix,output,drywet" line per preset)
set -u
lv2="$1"
bundle="$2"
presets="$3"
table="$4"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour_setup.sh"
if ldd "$bundle/Contents/x86_64-linux/Mellix.so" 2>/dev/null | grep -q 'libasan\|libubsan\|libtsan'; then
    echo "a sanitizer build: Ardour cannot load it"
    exit 77
fi
mkdir -p "$HOME/.vst3/presets/tallowpine/Mellix"
cp "$presets"/*.vstpreset "$HOME/.vst3/presets/tallowpine/Mellix/"
LD_LIBRARY_PATH="$libdir" timeout 60 "$scanner" -f -q "$bundle"
export LV2_PATH="$lv2" VST3_PATH="$(dirname "$bundle")"
count=$(wc -l <"$table")
[ "$count" -eq 8 ] || { echo "$table holds $count presets, expected 8"; exit 1; }
# One argument per line of the table: names hold spaces.
set --
while IFS= read -r line; do set -- "$@" "$line"; done <"$table"
ardour_lua "$work/presets.log" "$here/ardour_presets.lua" "$work/session" "$@"
grep -E '^(LV2|VST3|FAIL)' "$work/presets.log"
grep -q '^RESULT ok' "$work/presets.log" || { cat "$work/presets.log"; exit 1; }
echo "ok"
