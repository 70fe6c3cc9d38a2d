#!/bin/sh
# Builds the release archives of the checked-out commit into OUTDIR
# (default build/release/out):
#   mellix-<version>-linux-x86_64.tar.gz   the four plug-in formats, mellix-render, docs
#   mellix-<version>-linux-aarch64.tar.gz  the same for 64-bit ARM (cross-built)
#   mellix-<version>-linux-armhf.tar.gz    the same for 32-bit ARM (ARMv7-A, VFPv3-D16)
#   mellix-<version>-windows-x86.zip       VST 2.4 DLL, CLAP file, VST3 bundle, factory
#                                          presets (.vstpreset, .fxp), docs
#   mellix-<version>-windows-x86_64.zip    the same for 64-bit hosts
#   SHA256SUMS
# They are reproducible: the same commit gives the same bytes in any folder
# and at any time. The build sees no path of its own (-ffile-prefix-map, no
# build RPATH), and every archive entry is sorted by name, owned by 0:0, with
# fixed permissions and the commit's time (SOURCE_DATE_EPOCH).
# Each Linux archive's VST3 bundle holds the binaries of all three Linux
# architectures side by side (Contents/x86_64-linux, aarch64-linux,
# armv7l-linux); the LV2 bundle, the other modules and mellix-render are the
# archive's own architecture's. The ARM builds need scripts/setup-arm.sh
# (cross compilers, the target's libraries, qemu-user for the programs that
# write the descriptions during the build).
# Usage: scripts/release.sh [--linux-only | --x86_64-only] [OUTDIR]
# (--linux-only: the three Linux archives; --x86_64-only: the CI's
# reproducibility check, the x86_64 archive with its own VST3 binary only.
# The ARM and Windows builds go through the same flags and the same
# archiving functions below.)
set -eu
linux_only=0
x86_64_only=0
case "${1:-}" in
--linux-only)
    linux_only=1
    shift
    ;;
--x86_64-only)
    linux_only=1
    x86_64_only=1
    shift
    ;;
esac
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$src/build/release/out}" && cd "${1:-$src/build/release/out}" && pwd)
work="$src/build/release"
# The one version source: the CMake project version.
version=$(sed -n 's/^project(Mellix VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || { echo "release: no project version in CMakeLists.txt" >&2; exit 1; }
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
generator=""
command -v ninja >/dev/null && generator="-G Ninja"

# build NAME [TOOLCHAIN]: a Release build with no tests, in $work/NAME.
build() {
    dir="$work/$1"
    rm -rf "$dir"
    toolchain=""
    link=""
    if [ -n "${2:-}" ]; then
        toolchain="-DCMAKE_TOOLCHAIN_FILE=$src/cmake/toolchains/$2"
        case $2 in
        # A PE header holds a link time unless told not to.
        mingw-*) link="-Wl,--no-insert-timestamp" ;;
        esac
    fi
    # shellcheck disable=SC2086
    cmake -S "$src" -B "$dir" $generator $toolchain -DCMAKE_BUILD_TYPE=Release \
        -DMELLIX_BUILD_TESTS=OFF -DMELLIX_BUILD_BENCHMARKS=OFF -DMELLIX_BUILD_FUZZ=OFF \
        -DMELLIX_WERROR=ON -DCMAKE_SKIP_BUILD_RPATH=ON \
        "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$src=. -ffile-prefix-map=$dir=build" \
        "-DCMAKE_MODULE_LINKER_FLAGS=$link" "-DCMAKE_SHARED_LINKER_FLAGS=$link" >/dev/null
    cmake --build "$dir" -j "$(nproc)" >/dev/null
}

# normalise DIR: fixed permissions and times on everything below DIR.
normalise() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -perm -u+x -exec chmod 0755 {} +
    find "$1" -type f ! -perm -u+x -exec chmod 0644 {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# docs DIR [INSTALL_TEXT]: README, CHANGELOG, LICENSE (and the install text).
docs() {
    cp "$src/README.md" "$src/CHANGELOG.md" "$src/LICENSE" "$1/"
    [ -z "${2:-}" ] || printf '%s' "$2" >"$1/INSTALL.txt"
}

tarball() { # STAGE NAME: $out/NAME.tar.gz of STAGE/NAME
    normalise "$1/$2"
    tar -C "$1" --sort=name --owner=0 --group=0 --numeric-owner --format=gnu \
        --mtime="@$SOURCE_DATE_EPOCH" -cf - "$2" | gzip -9n >"$out/$2.tar.gz"
}

zipfile() { # STAGE NAME: $out/NAME.zip of STAGE/NAME
    normalise "$1/$2"
    rm -f "$out/$2.zip"
    (cd "$1" && find "$2" | sort | zip -X -D -q -9 "$out/$2.zip" -@)
}

# linux_install_text ARCH: the Linux archives' INSTALL.txt.
linux_install_text() {
    printf '%s' "Mellix $version for Linux $1

Copy the plug-ins where your host looks, for everyone (as root) or for you:
  lib/vst/Mellix.so        /usr/local/lib/vst    or ~/.vst
  lib/vst3/Mellix.vst3     /usr/local/lib/vst3   or ~/.vst3
  lib/lv2/mellix.lv2       /usr/local/lib/lv2    or ~/.lv2
  lib/clap/Mellix.clap     /usr/local/lib/clap   or ~/.clap
Or unpack the whole folder anywhere: bin/mellix-render finds lib/vst/Mellix.so
beside it. The man page is share/man/man1/mellix-render.1. The factory presets
(the LV2 ones are in the bundle):
  share/vst3/presets/tallowpine/Mellix   /usr/local/share/vst3/presets/tallowpine/Mellix
                                         or ~/.vst3/presets/tallowpine/Mellix
  share/mellix/presets/vst2              .fxp files for hosts that import them
The VST3 bundle holds the x86_64, aarch64 and armv7l binaries; the other
plug-ins and bin/mellix-render are for $1 only. Ardour looks for VST 2.4
plug-ins only in system folders: for ~/.vst add it in Ardour's plug-in
preferences or to LXVST_PATH.
"
}
windows_install_text="Mellix $version for Windows

Copy the plug-ins where your host looks:
  Mellix.vst3        C:\\Program Files\\Common Files\\VST3
  Mellix.clap        C:\\Program Files\\Common Files\\CLAP
  Mellix.dll         your host's VST 2.4 folder (often C:\\Program Files\\VSTPlugins)
Use the 64-bit archive with a 64-bit host and the x86 one with a 32-bit host.
The factory presets:
  VST3 Presets\\tallowpine\\Mellix   into Documents\\VST3 Presets\\tallowpine\\Mellix
  VST2 Presets\\*.fxp               load them with your host's preset import
"

rm -rf "$work/stage"
mkdir -p "$work/stage"

# The three Linux builds first, then their archives, each with the VST3
# bundle of all three.
linux_targets="x86_64:linux aarch64:linux-aarch64 armhf:linux-armhf"
linux_dirs="linux linux-aarch64 linux-armhf"
build linux
if [ "$x86_64_only" = 1 ]; then
    linux_targets="x86_64:linux"
    linux_dirs="linux"
else
    build linux-aarch64 linux-aarch64.cmake
    build linux-armhf linux-armhf.cmake
fi
archives=""
for target in $linux_targets; do
    arch=${target%%:*}
    dir="$work/${target#*:}"
    name="mellix-$version-linux-$arch"
    stage="$work/stage/$name"
    cmake --install "$dir" --prefix "$stage" --strip >/dev/null
    for other in $linux_dirs; do
        cp -R "$work/$other/vst3/Mellix.vst3/Contents/"*-linux "$stage/lib/vst3/Mellix.vst3/Contents/"
    done
    # The installed (stripped) binary is this archive's own; the others are
    # stripped here with their own tools, as the install strips.
    for binary in "$stage/lib/vst3/Mellix.vst3/Contents/"*-linux/Mellix.so; do
        case $binary in
        */aarch64-linux/*) aarch64-linux-gnu-strip "$binary" ;;
        */armv7l-linux/*) arm-linux-gnueabihf-strip "$binary" ;;
        *) strip "$binary" ;;
        esac
    done
    docs "$stage" "$(linux_install_text "$arch")"
    tarball "$work/stage" "$name"
    archives="$archives $name.tar.gz"
done

if [ "$linux_only" = 0 ]; then
    for target in x86:mingw-w64-i686.cmake x86_64:mingw-w64-x86_64.cmake; do
        arch=${target%%:*}
        build "win-$arch" "${target#*:}"
        dir="$work/win-$arch"
        name="mellix-$version-windows-$arch"
        stage="$work/stage/$name"
        mkdir -p "$stage"
        cp "$dir/vst/Mellix.dll" "$dir/clap/Mellix.clap" "$stage/"
        cp -R "$dir/vst3/Mellix.vst3" "$stage/"
        # The factory presets in the folders Windows hosts read them from.
        mkdir -p "$stage/VST3 Presets/tallowpine/Mellix" "$stage/VST2 Presets"
        cp "$dir/presets/vst3/"*.vstpreset "$stage/VST3 Presets/tallowpine/Mellix/"
        cp "$dir/presets/vst2/"*.fxp "$stage/VST2 Presets/"
        docs "$stage" "$windows_install_text"
        zipfile "$work/stage" "$name"
        archives="$archives $name.zip"
    done
fi

# shellcheck disable=SC2086
(cd "$out" && sha256sum $archives >SHA256SUMS)
echo "release $version (SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH) in $out:"
(cd "$out" && cat SHA256SUMS)
