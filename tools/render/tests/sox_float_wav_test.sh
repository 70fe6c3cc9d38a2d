#!/bin/sh
# sox reads the renderer's float and double WAV files without a warning, and
# reads from them the samples it reads from a raw render of the same audio
# (sox holds samples as 32-bit integers: both go through that alike).
# Usage: sox_float_wav_test.sh MELLIX_RENDER SCRATCH_DIR
# Skips (77) without sox unless MELLIX_REQUIRE_HOST_TOOLS=1 is in the
# environment.
set -eu
render=$1
dir=$2
if ! command -v sox >/dev/null 2>&1; then
    echo "sox not found (apt-get install sox)"
    [ "${MELLIX_REQUIRE_HOST_TOOLS:-0}" = 1 ] && exit 1
    exit 77
fi
rm -rf "$dir"
mkdir -p "$dir"
sox -n -r 48000 -c 2 -b 24 "$dir/in.wav" synth 0.2 square 440 sine 97 vol 0.3
failed=0
for bits in float double; do
    size=32
    [ "$bits" = double ] && size=64
    "$render" --quiet --set Mellix=0.8 --set Output=0.5 --bits "$bits" "$dir/in.wav" "$dir/$bits.wav"
    "$render" --quiet --set Mellix=0.8 --set Output=0.5 --bits "$bits" "$dir/in.wav" "$dir/$bits.raw"
    # Read as sox reads any file, at its default verbosity (warnings shown).
    sox "$dir/$bits.wav" -t raw -e signed -b 32 "$dir/$bits.wav.s32" 2>"$dir/$bits.err"
    sox -t raw -r 48000 -c 2 -e floating-point -b "$size" "$dir/$bits.raw" \
        -t raw -e signed -b 32 "$dir/$bits.raw.s32"
    if [ -s "$dir/$bits.err" ]; then
        echo "sox on the $bits WAV file said:"
        cat "$dir/$bits.err"
        failed=1
    fi
    if ! cmp "$dir/$bits.wav.s32" "$dir/$bits.raw.s32"; then
        echo "sox reads other samples from the $bits WAV file than the raw render holds"
        failed=1
    fi
    info=$(sox --i -e "$dir/$bits.wav")
    case "$info" in
    *"Floating Point"*) ;;
    *) echo "sox takes the $bits WAV file as $info"; failed=1 ;;
    esac
done
exit $failed
