#!/bin/sh
# Installs what building and testing Mellix needs on Debian (run as root),
# musl-tools for the tests that compare the stage sine with musl's sin,
# libebur128 for the presets' level matching, ffmpeg for the test that runs
# its lv2 filter on the bundle, sox for the README's examples and for the
# test that reads the renderer's float WAV files, Debian's python3 with its
# headers, pybind11 and the Python test modules for the Python module mellix
# and its tests, and what scripts/release.sh calls: the MinGW-w64 cross
# compilers (posix
# thread model) for the Windows archives, Wine to run the programs that
# write their VST3 descriptions and preset files during those builds (the
# 32-bit one needs the i386 architecture), zip, and git for the commit time.
set -eu
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config clang-format \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    binutils qtractor xvfb musl-tools \
    lv2-dev liblilv-dev lilv-utils sordi libsndfile1-dev \
    gstreamer1.0-tools gstreamer1.0-plugins-bad \
    libcli11-dev libcairo2-dev fonts-dejavu-core qemu-user libebur128-dev ffmpeg sox \
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
    binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine wine64 wine32:i386 zip git \
    python3 python3-dev pybind11-dev python3-numpy python3-soundfile python3-pytest \
    python3-dask python3-distributed \
    >/dev/null
