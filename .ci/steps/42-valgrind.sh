#!/bin/sh
# Runs the host tests of the ci build under valgrind's memcheck: the release
# module (and its allocation-counting twin) loaded as a host loads it, every
# test case in a fresh process as under CTest. Any invalid access, use of
# uninitialised memory or leak fails the step; this covers the 10,000
# instances created and destroyed, and each failed creation step. The FPU
# state tests are left out: valgrind does not emulate flush-to-zero, the
# rounding modes or the x87 precision control those tests set. The CLAP and
# VST3 modules' host and allocation tests run too, but for the long sweeps
# over rates, block sizes and event densities, which the sanitizer build
# covers. The cases run side by side, one per core.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends valgrind >/dev/null
cmake --preset ci
cmake --build --preset ci --target mellix_host_tests mellix_allocation_tests \
    mellix_clap_host_tests mellix_clap_allocation_tests mellix_vst3_host_tests \
    mellix_vst3_allocation_tests
for program in build/ci/tests/mellix_host_tests build/ci/tests/mellix_allocation_tests \
    build/ci/tests/mellix_clap_host_tests build/ci/tests/mellix_clap_allocation_tests \
    build/ci/tests/mellix_vst3_host_tests build/ci/tests/mellix_vst3_allocation_tests; do
    "$program" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' |
        grep -v -e '^HostFpEnvironment' -e '^MaxFrames/' -e '^SampleRates/' -e '^Every/' |
        sed "s|^|$program |" |
        xargs -P "$(nproc)" -n 2 sh .ci/steps/valgrind/one_test.sh
done
echo "valgrind: all host tests clean"
