#!/bin/sh
# Runs the instance lifetime test of the ci build (the release module, not a
# sanitizer build) under valgrind: 10,000 instances created and destroyed
# through the loaded module must leak nothing and touch no memory they should
# not. (The allocation failure test needs its own operator new, which
# valgrind replaces, so it runs in the other builds only.)
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends valgrind >/dev/null
cmake --preset ci
cmake --build --preset ci --target mellix_lifetime_tests
valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    build/ci/tests/mellix_lifetime_tests --gtest_filter='InstanceLifetime.TenThousand*'
