#!/bin/sh
# Removes a per-user install (scripts/demo.sh's, or any `cmake --install` into
# your home folder): exactly the files CMake's install manifests in the build
# folder list (install_manifest.txt, and install_manifest_<component>.txt for
# each component installed alone), then the folders that leaves empty, up to
# but not including the first level under your home (~/.vst, ~/.lv2, ~/.local
# and the like stay). Anything in a manifest outside your home folder, or
# reached through a link that leads out of it, is refused before anything is
# removed: a system-wide install is the package manager's, or root's.
# Usage: scripts/uninstall-user.sh [BUILD_DIR]   (default: build/default)
#        -n: only print what would be removed.
set -eu
dry=0
if [ "${1:-}" = -n ]; then
    dry=1
    shift
fi
build=${1:-$(dirname "$0")/../build/default}
[ -n "${HOME:-}" ] && [ -d "$HOME" ] || { echo "uninstall-user: HOME is not a folder" >&2; exit 1; }
home=$(cd "$HOME" && pwd -P)
[ "$home" != / ] || { echo "uninstall-user: HOME is /" >&2; exit 1; }

manifests=""
for m in "$build"/install_manifest.txt "$build"/install_manifest_*.txt; do
    [ -f "$m" ] && manifests="$manifests $m"
done
[ -n "$manifests" ] || {
    echo "uninstall-user: no install manifest in $build (install with cmake --install first)" >&2
    exit 1
}

# Every path checked before any is removed.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
# shellcheck disable=SC2086 # (awk 1: the manifests end without a newline)
awk 1 $manifests | sed '/^$/d' | LC_ALL=C sort -u >"$list"
refused=0
while IFS= read -r path; do
    case "$path" in
    /*) ;;
    *) echo "uninstall-user: refusing $path: not an absolute path" >&2; refused=1; continue ;;
    esac
    case "/$path/" in
    */../* | */./*) echo "uninstall-user: refusing $path: it has . or .. in it" >&2; refused=1; continue ;;
    esac
    # Where it really is: its folder with every link followed.
    parent=$(dirname "$path")
    while [ ! -d "$parent" ]; do parent=$(dirname "$parent"); done
    real=$(cd "$parent" && pwd -P)
    case "$real/" in
    "$home"/*) ;;
    *) echo "uninstall-user: refusing $path: outside your home folder $home" >&2; refused=1; continue ;;
    esac
    case "$path" in
    "$HOME"/* | "$home"/*) ;;
    *) echo "uninstall-user: refusing $path: outside your home folder $home" >&2; refused=1 ;;
    esac
done <"$list"
[ "$refused" = 0 ] || { echo "uninstall-user: nothing removed" >&2; exit 1; }

removed=0
while IFS= read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then
        echo "removing $path"
        [ "$dry" = 1 ] || rm -f -- "$path"
        removed=$((removed + 1))
    elif [ -e "$path" ]; then
        echo "uninstall-user: leaving $path: not a file" >&2
    fi
done <"$list"
[ "$dry" = 0 ] || exit 0
# The folders left empty, deepest first, below the first level of home.
while IFS= read -r path; do
    dir=$(dirname "$path")
    while [ "$dir" != / ] && [ "$dir" != "$HOME" ] && [ "$dir" != "$home" ] &&
        [ "$(dirname "$dir")" != "$HOME" ] && [ "$(dirname "$dir")" != "$home" ]; do
        echo "$dir"
        dir=$(dirname "$dir")
    done
done <"$list" | LC_ALL=C sort -u | awk -F/ '{ print NF "\t" $0 }' | sort -rn | cut -f2- |
    while IFS= read -r dir; do
        if [ -d "$dir" ] && [ ! -L "$dir" ] && rmdir -- "$dir" 2>/dev/null; then
            echo "removing folder $dir"
        fi
    done
echo "uninstall-user: removed $removed files"
