#!/bin/sh
# Installs what the ARM Linux builds need on Debian (run as root), on top of
# scripts/setup-debian.sh: the arm64 and armhf architectures, Debian's cross
# compilers (crossbuild-essential-*: also what `dpkg-buildpackage -a` needs),
# the target's libraries as multiarch packages (their loader and libraries
# land in / where qemu-user finds them), and qemu-user to run the target's
# programs. It also registers qemu-user-binfmt's entries with the kernel's
# binfmt_misc, where the machine allows it, so that the kernel runs ARM
# programs itself: the renderer's end-to-end tests need that (the renderer
# starts its batch workers by running itself); without it they are left out.
# Usage: scripts/setup-arm.sh [arm64] [armhf] (default: both)
set -eu
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
arches="${*:-arm64 armhf}"
packages="cmake ninja-build pkg-config googletest qemu-user qemu-user-binfmt debhelper lintian \
    lv2-dev libcli11-dev"
for arch in $arches; do
    dpkg --print-foreign-architectures | grep -qx "$arch" || $SUDO dpkg --add-architecture "$arch"
    packages="$packages crossbuild-essential-$arch libsndfile1-dev:$arch liblilv-dev:$arch \
        libcairo2-dev:$arch lv2-dev:$arch libc6:$arch libstdc++6:$arch"
done
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $packages >/dev/null

# binfmt_misc: mounted as systemd would at boot, then qemu-user-binfmt's
# entries (their files in /usr/lib/binfmt.d) registered once.
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
    $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
fi
for arch in $arches; do
    case $arch in
    arm64) qemu=qemu-aarch64 ;;
    armhf) qemu=qemu-arm ;;
    *) continue ;;
    esac
    if [ -e "$binfmt/register" ] && [ ! -e "$binfmt/$qemu" ]; then
        $SUDO sh -c "cat /usr/lib/binfmt.d/$qemu.conf >$binfmt/register" 2>/dev/null || true
    fi
    if [ -e "$binfmt/$qemu" ]; then
        echo "setup-arm: the kernel runs $arch programs through $qemu"
    else
        echo "setup-arm: no binfmt_misc entry for $qemu: the renderer's end-to-end tests are left out"
    fi
done
