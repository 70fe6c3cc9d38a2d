#!/bin/sh
# Installs the build with an install-time prefix into a staging root
# (DESTDIR), checks that the tree holds exactly the files a package ships,
# then moves the tree and checks that the installed mellix-render still finds
# the installed plug-in without --plugin, and names where it looked once the
# plug-in is gone; and that the moved Python package imports and renders.
# Usage: install_tree_test.sh BUILD_DIR STAGE_DIR VST3_ARCH_DIR
#        [PYTHON_MODULE_FILE PYTHON | none none]
set -eu
build="$1"
stage="$2"
arch="$3"
python_module="${4:-none}"
python="${5:-none}"
python_files=""
if [ "$python_module" != none ]; then
    python_files="opt/mellix/lib/python3/dist-packages/mellix/__init__.py
opt/mellix/lib/python3/dist-packages/mellix/$python_module
opt/mellix/lib/python3/dist-packages/mellix/dask.py"
fi
rm -rf "$stage"
DESTDIR="$stage/root" cmake --install "$build" --prefix /opt/mellix >/dev/null
# Factory presets (another change) land under presets/ folders and as more
# .ttl files in the LV2 bundle: left out of the exact list.
found=$(cd "$stage/root" && find . -type f -o -type l | sed 's|^\./||' |
    grep -v '/presets/' | grep -Ev '^opt/mellix/lib/lv2/mellix\.lv2/.*\.ttl$' | LC_ALL=C sort)
expected=$(sed '/^$/d' <<LIST | LC_ALL=C sort
opt/mellix/bin/mellix-render
opt/mellix/lib/clap/Mellix.clap
opt/mellix/lib/lv2/mellix.lv2/mellix.so
opt/mellix/lib/vst/Mellix.so
opt/mellix/lib/vst3/Mellix.vst3/Contents/Resources/moduleinfo.json
opt/mellix/lib/vst3/Mellix.vst3/Contents/$arch/Mellix.so
opt/mellix/share/bash-completion/completions/mellix-render
opt/mellix/share/doc/mellix/CHANGELOG.md
opt/mellix/share/doc/mellix/LICENSE
opt/mellix/share/doc/mellix/README.md
opt/mellix/share/man/man1/mellix-render.1
$python_files
LIST
)
if [ "$found" != "$expected" ]; then
    echo "installed tree differs from the expected list:"
    printf '%s\n' "$expected" >"$stage/expected"
    printf '%s\n' "$found" >"$stage/found"
    diff "$stage/expected" "$stage/found" || true
    exit 1
fi
for ttl in manifest.ttl mellix.ttl; do
    [ -f "$stage/root/opt/mellix/lib/lv2/mellix.lv2/$ttl" ] || { echo "missing $ttl"; exit 1; }
done

mv "$stage/root/opt/mellix" "$stage/moved"
if [ "$python_module" != none ]; then
    (cd "$stage" && PYTHONPATH="$stage/moved/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
        "$python" -c 'import mellix, mellix.dask, numpy as n, sys
assert mellix.__file__.startswith(sys.argv[1]), mellix.__file__
assert mellix.process(n.zeros((8, 2), n.float32), 48000, strength=0.5).shape == (8, 2)' \
        "$stage/moved/") || { echo "the moved Python package does not import"; exit 1; }
fi
render="$stage/moved/bin/mellix-render"
info=$("$render" --info) || { echo "the moved mellix-render failed without --plugin"; exit 1; }
case "$info" in
*Mellix*) ;;
*) echo "unexpected --info output: $info"; exit 1 ;;
esac
rm "$stage/moved/lib/vst/Mellix.so"
status=0
message=$("$render" --info 2>&1) || status=$?
echo "without a plug-in: $message"
[ "$status" = 1 ] || { echo "expected exit 1, got $status"; exit 1; }
for part in "$stage/moved/lib/vst/Mellix.so" --plugin; do
    case "$message" in
    *"$part"*) ;;
    *) echo "the message does not name $part"; exit 1 ;;
    esac
done
rm -rf "$stage"
