#!/bin/sh
# The Debian packages: build them as the README says in a clean Debian 12
# root that holds only what debian/control declares (the test tools
# included: their build dependencies are installed too; the suite itself is
# the ci job's, so the package build here leaves it out to keep CI's time), check them
# with lintian, install them with dpkg -i, check that the real hosts' scanners
# find the installed plug-ins (Qtractor's for VST 2.4 and CLAP, Ardour's for
# VST3 and VST 2.4) and that lv2ls lists the LV2 one, then remove them and
# check nothing is left.
set -eu
export DEBIAN_FRONTEND=noninteractive
need=""
for package in debhelper lintian ardour qtractor lilv-utils mmdebstrap; do
    dpkg -s "$package" >/dev/null 2>&1 || need="$need $package"
done
[ -z "$need" ] || apt-get install -y -qq --no-install-recommends $need >/dev/null
repo=$(pwd)
version=$(sed -n '1s/^mellix (\([^)]*\)).*/\1/p' debian/changelog)
work="$repo/build/debian"
rm -rf "$work"
mkdir -p "$work"

# The build, with its tests, in a clean Debian 12 root that holds only
# build-essential and what debian/control declares: a build dependency
# missing there fails the step. The root comes from the mirror the machine
# itself uses; the tree goes in as git tracks it.
root="$repo/build/clean-root"
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources="deb http://deb.debian.org/debian bookworm main"
remove_root() {
    ! mountpoint -q "$root/proc" || umount "$root/proc"
    rm -rf --one-file-system "$root"
}
remove_root
trap remove_root EXIT
mmdebstrap --variant=buildd --mode=root --quiet bookworm "$root" "$sources"
src="$root/build/mellix-$version"
mkdir -p "$src"
git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$src"
mount -t proc proc "$root/proc"
status=0
chroot "$root" sh -euc "
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    cd /build/mellix-$version
    apt-get build-dep -y -qq --no-install-recommends ./ >../deps.log 2>&1 ||
        { cat ../deps.log; exit 1; }
    DEB_BUILD_OPTIONS=\"nocheck parallel=$(nproc)\" dpkg-buildpackage -us -uc -b >../build.log 2>&1 ||
        { tail -n 60 ../build.log; exit 1; }
" || status=$?
cp "$root"/build/*.deb "$root"/build/*.changes "$root"/build/*.buildinfo "$work"/ 2>/dev/null || true
remove_root
trap - EXIT
[ "$status" -eq 0 ] || exit "$status"
echo "debian: built in a clean bookworm root that holds the declared build dependencies, the tests' too"
cd "$work"
packages="mellix mellix-vst mellix-vst3 mellix-lv2 mellix-clap mellix-render python3-mellix"
arch=$(dpkg --print-architecture)
debs=""
for package in $packages; do
    debs="$debs $work/${package}_${version}_${arch}.deb"
done
# Errors and warnings fail the step (info and pedantic tags do not).
lintian --fail-on error,warning --suppress-tags-from-file /dev/null "$work/mellix_${version}_${arch}.changes"
echo "lintian: clean"

cleanup() { dpkg -r $packages >/dev/null 2>&1 || true; }
trap cleanup EXIT
dpkg -i $debs >/dev/null
for file in /usr/lib/vst/Mellix.so /usr/lib/vst3/Mellix.vst3/Contents/x86_64-linux/Mellix.so \
    /usr/lib/lv2/mellix.lv2/manifest.ttl /usr/lib/clap/Mellix.clap /usr/bin/mellix-render \
    /usr/share/man/man1/mellix-render.1.gz /usr/share/bash-completion/completions/mellix-render \
    /usr/share/doc/mellix-render/copyright /usr/lib/python3/dist-packages/mellix/__init__.py; do
    [ -e "$file" ] || { echo "not installed: $file"; exit 1; }
done
(cd / && /usr/bin/python3 -c 'import mellix, mellix.dask, numpy
assert mellix.__file__ == "/usr/lib/python3/dist-packages/mellix/__init__.py", mellix.__file__
assert mellix.process(numpy.zeros((4, 2), numpy.float32), 48000, preset="heavy").shape == (4, 2)')
echo "python3-mellix: imports from /usr/lib/python3/dist-packages"
tools="$repo/tests/host_tools"
sh "$tools/qtractor_scan_test.sh" /usr/lib/vst/Mellix.so 1
sh "$tools/qtractor_clap_scan_test.sh" /usr/lib/clap/Mellix.clap 1
sh "$repo/.ci/steps/debian/ardour_scan.sh" /usr/lib/vst3/Mellix.vst3 /usr/lib/vst/Mellix.so
# HOME elsewhere: a per-user ~/.lv2 copy must not stand in for the installed one.
mkdir -p "$work/home"
env -u LV2_PATH HOME="$work/home" lv2ls | grep -qx 'urn:tallowpine:mellix' || { echo "lv2ls does not list Mellix"; exit 1; }
echo "lv2ls: urn:tallowpine:mellix"
mellix-render --version | grep -qx "mellix-render $version"
mellix-render --set Mellix=0.5 --save-preset "$work/check.fxp" # finds /usr/lib/vst/Mellix.so itself

dpkg -r $packages >/dev/null
trap - EXIT
left=""
for path in /usr/lib/vst/Mellix.so /usr/lib/vst3/Mellix.vst3 /usr/lib/lv2/mellix.lv2 \
    /usr/lib/clap/Mellix.clap /usr/bin/mellix-render /usr/share/man/man1/mellix-render.1.gz \
    /usr/share/bash-completion/completions/mellix-render /usr/share/doc/mellix-vst \
    /usr/share/doc/mellix-vst3 /usr/share/doc/mellix-lv2 /usr/share/doc/mellix-clap \
    /usr/share/doc/mellix-render /usr/lib/python3/dist-packages/mellix /usr/share/doc/python3-mellix; do
    [ ! -e "$path" ] || left="$left $path"
done
for package in $packages; do
    ! dpkg -s "$package" >/dev/null 2>&1 || left="$left package:$package"
done
[ -z "$left" ] || { echo "left behind after removal:$left"; exit 1; }
echo "debian: built, lintian clean, installed, found by the scanners, removed cleanly"
