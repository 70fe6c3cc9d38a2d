#!/bin/sh
# scripts/uninstall-user.sh against a private HOME: a real `cmake --install`
# of the build into that home is removed file for file from its manifest,
# with the folders it leaves empty, while the user's own files beside it
# stay; a manifest that names anything outside the home (directly, by "..",
# or through a link that leads out) is refused whole and removes nothing.
# Usage: uninstall_user_test.sh SCRIPT BUILD_DIR SCRATCH_DIR
set -eu
script=$1
build=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/outside" "$scratch/build"
HOME=$(cd "$scratch/home" && pwd -P)
export HOME
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The real install, its manifest copied into a build folder of the test's.
cmake --install "$build" --prefix "$HOME/.local" >/dev/null
cp "$build/install_manifest.txt" "$scratch/build/"
# One component alone writes a manifest of its own: read too.
cmake --install "$build" --component render --prefix "$HOME/opt" >/dev/null
cp "$build/install_manifest_render.txt" "$scratch/build/"
awk 1 "$scratch/build/install_manifest.txt" "$scratch/build/install_manifest_render.txt" >"$scratch/all"
count=$(grep -c . "$scratch/all")
[ "$count" -gt 5 ] || fail "the manifest lists only $count files"
while IFS= read -r f; do [ -e "$f" ] || fail "not installed: $f"; done <"$scratch/all"
# The user's own files, beside and above the installed ones.
mkdir -p "$HOME/.local/lib/vst" "$HOME/.vst3"
echo mine >"$HOME/.local/lib/vst/Other.so"
echo mine >"$HOME/.vst3/notes.txt"

# -n lists and removes nothing.
"$script" -n "$scratch/build" >"$scratch/dry.out"
[ "$(grep -c '^removing ' "$scratch/dry.out")" = "$count" ] || fail "-n does not list every file"
while IFS= read -r f; do [ -e "$f" ] || fail "-n removed $f"; done <"$scratch/all"

"$script" "$scratch/build" >"$scratch/run.out" || fail "the uninstall failed: $(cat "$scratch/run.out")"
while IFS= read -r f; do [ ! -e "$f" ] || fail "left behind: $f"; done <"$scratch/all"
[ -f "$HOME/.local/lib/vst/Other.so" ] || fail "removed the user's own Other.so"
[ -f "$HOME/.vst3/notes.txt" ] || fail "removed the user's own notes.txt"
[ ! -e "$HOME/.local/lib/vst3" ] || fail "left the emptied folder .local/lib/vst3"
[ ! -e "$HOME/.local/share/man" ] || fail "left the emptied folder .local/share/man"
[ -d "$HOME/.local" ] || fail "removed .local itself, the first level of home"
[ ! -e "$HOME/opt/bin" ] || fail "left the emptied folder opt/bin"
# Again: nothing left to remove is no error.
"$script" "$scratch/build" >/dev/null || fail "a second run failed"

# Manifests that reach outside the home: refused whole, nothing removed.
echo keep >"$HOME/kept.txt"
echo keep >"$scratch/outside/victim.txt"
ln -s "$scratch/outside" "$HOME/escape"
for bad in "$scratch/outside/victim.txt" "$HOME/../outside/victim.txt" \
    "$HOME/escape/victim.txt" "relative/victim.txt" /usr/lib/vst/Mellix.so; do
    printf '%s\n%s\n' "$HOME/kept.txt" "$bad" >"$scratch/build/install_manifest.txt"
    status=0
    "$script" "$scratch/build" >"$scratch/bad.out" 2>&1 || status=$?
    [ "$status" = 1 ] || fail "$bad: exit $status, not 1"
    grep -q "refusing" "$scratch/bad.out" || fail "$bad: no refusal in: $(cat "$scratch/bad.out")"
    [ -f "$HOME/kept.txt" ] || fail "$bad: removed kept.txt although refusing"
    [ -f "$scratch/outside/victim.txt" ] || fail "$bad: removed a file outside home"
done

# No manifest: said so, exit 1.
rm -f "$scratch/build"/install_manifest*.txt
status=0
"$script" "$scratch/build" 2>"$scratch/none.err" || status=$?
[ "$status" = 1 ] && grep -q "no install manifest" "$scratch/none.err" || fail "no manifest: exit $status"
exit $failed
