#!/bin/sh
# ARM Linux: cross-builds aarch64 and armhf (Debian's cross compilers,
# warnings as errors, the linux-aarch64 and linux-armhf presets) and runs
# tests under qemu-user: in full the host-level tests that load the built
# modules through each format's entry (VST 2.4, VST3, CLAP, LV2 through
# lilv) and the golden tests against the x86-64 outputs, the module checks,
# and on aarch64 (whose two lanes are NEON) the signal path's exactness tests
# but for their longest cases (minutes each under emulation). Only the targets those tests need are built, with
# mellix-render against the target's libsndfile, lilv and cairo, and the
# preset files; the whole suite runs with `ctest --preset linux-<arch>`
# (docs/formats.md, "ARM Linux"). Then the Debian packages, cross-built for
# arm64 and armhf, checked with lintian and installed into a root of each
# architecture. Run from the repository root as root on Debian.
set -eu
export DEBIAN_FRONTEND=noninteractive
sh scripts/setup-arm.sh
repo=$(pwd)
jobs=$(nproc)
started=$(date +%s)

host_level="mellix_host_tests mellix_vst3_host_tests mellix_clap_host_tests mellix_lv2_glue_tests \
    mellix_golden_tests"
long="^(SineLanes\\.APlantedConstantIsCaught|Families/SineLanes\\.EveryVariantEqualsTheScalarSine/(bounds|nearMultiples|everyExponent|chainRange|large)|Runs/ProcessBlockMatchesReference\\.BitForBit/seed[1-4])( |\$)"
for arch in aarch64 armhf; do
    preset="linux-$arch"
    programs=$host_level
    [ "$arch" != aarch64 ] || programs="$programs mellix_exactness_tests"
    targets="mellix_vst2_module mellix_vst3_module mellix_lv2_module mellix_clap_module \
        mellix_preset_file_set mellix-render $programs"
    labels="^($(echo $programs | tr ' ' '|')|module_checks)\$"
    echo "--- $preset"
    rm -rf "build/$preset"
    t0=$(date +%s)
    cmake --preset "$preset" >/dev/null
    # shellcheck disable=SC2086
    cmake --build --preset "$preset" -j "$jobs" --target $targets >/dev/null
    t1=$(date +%s)
    ctest --preset "$preset" -j "$jobs" -L "$labels" -E "$long"
    "build/$preset/bin/mellix-render" --version
    echo "$preset: build $((t1 - t0)) s, tests $(($(date +%s) - t1)) s"
done

# The packages, as docs/install.md says, from a copy of the tree (the build
# writes beside it), then lintian (errors and warnings fail) and an install
# into an empty root of the architecture.
version=$(sed -n '1s/^mellix (\([^)]*\)).*/\1/p' debian/changelog)
packages="mellix mellix-vst mellix-vst3 mellix-lv2 mellix-clap mellix-render"
for arch in arm64 armhf; do
    echo "--- debian $arch"
    t0=$(date +%s)
    work="$repo/build/debian-$arch"
    rm -rf "$work"
    mkdir -p "$work/mellix-$version"
    git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$work/mellix-$version"
    (cd "$work/mellix-$version" &&
        DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -a "$arch" -Pcross,nocheck \
            -us -uc -b >../build.log 2>&1) || { tail -n 60 "$work/build.log"; exit 1; }
    lintian --fail-on error,warning --suppress-tags-from-file /dev/null \
        "$work/mellix_${version}_$arch.changes"
    root="$work/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    debs=""
    for package in $packages; do
        debs="$debs $work/${package}_${version}_$arch.deb"
    done
    # shellcheck disable=SC2086
    dpkg --root="$root" --force-depends --force-architecture --force-script-chrootless -i $debs \
        >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
    case $arch in arm64) vst3=aarch64-linux ;; armhf) vst3=armv7l-linux ;; esac
    for file in usr/lib/vst/Mellix.so "usr/lib/vst3/Mellix.vst3/Contents/$vst3/Mellix.so" \
        usr/lib/vst3/Mellix.vst3/Contents/Resources/moduleinfo.json \
        usr/lib/lv2/mellix.lv2/manifest.ttl usr/lib/lv2/mellix.lv2/mellix.so \
        usr/lib/clap/Mellix.clap usr/bin/mellix-render usr/share/man/man1/mellix-render.1.gz; do
        [ -e "$root/$file" ] || { echo "not installed in the $arch root: /$file"; exit 1; }
    done
    # The installed renderer runs (under qemu, through binfmt_misc or not)
    # and renders through the installed VST 2.4 plug-in.
    case $arch in arm64) qemu=qemu-aarch64 ;; armhf) qemu=qemu-arm ;; esac
    $qemu "$root/usr/bin/mellix-render" --version | grep -qx "mellix-render $version"
    $qemu "$root/usr/bin/mellix-render" --plugin "$root/usr/lib/vst/Mellix.so" \
        --set Mellix=0.5 --save-preset "$work/check.fxp"
    [ -s "$work/check.fxp" ] || { echo "$arch: the installed renderer saved no preset"; exit 1; }
    rm -rf "$work/mellix-$version" "$root"
    echo "debian $arch: built, lintian clean, installed into a root: $(($(date +%s) - t0)) s"
done
echo "arm: $(($(date +%s) - started)) s"
