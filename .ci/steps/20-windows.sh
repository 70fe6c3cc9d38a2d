#!/bin/sh
# Windows: cross-builds the 32-bit and 64-bit Mellix.dll, Mellix.clap and
# VST3 bundle binaries with MinGW-w64 (posix thread model), warnings as
# errors, and runs the test suite under Wine for both. Run from the
# repository root as root on Debian.
set -eu
export DEBIAN_FRONTEND=noninteractive

# 32-bit Wine needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    cmake ninja-build googletest \
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 \
    wine wine64 wine32:i386 \
    >/dev/null

for preset in win32 win64; do
    echo "--- $preset"
    # A fresh build folder gives a fresh Wine prefix too.
    rm -rf "build/$preset"
    cmake --preset "$preset" -DMELLIX_WERROR=ON
    cmake --build --preset "$preset" -j4
    ctest --preset "$preset" -j4
done

# The VST3 bundle as Windows hosts take it: both binaries beside one
# moduleinfo.json (the two builds write the same file).
bundle=build/windows/Mellix.vst3
rm -rf "$bundle"
mkdir -p "$bundle/Contents"
cp -r build/win32/vst3/Mellix.vst3/Contents/x86-win build/win64/vst3/Mellix.vst3/Contents/x86_64-win \
    build/win64/vst3/Mellix.vst3/Contents/Resources "$bundle/Contents/"
cmp build/win32/vst3/Mellix.vst3/Contents/Resources/moduleinfo.json \
    "$bundle/Contents/Resources/moduleinfo.json"
echo "windows: $bundle"
