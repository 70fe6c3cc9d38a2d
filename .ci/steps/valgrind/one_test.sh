#!/bin/sh
# One test case of one program under memcheck; prints its name if it fails.
# Usage: one_test.sh PROGRAM TEST
valgrind --quiet --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect \
    "$1" --gtest_filter="$2" --gtest_brief=1 >/dev/null 2>"$1.$$.valgrind.log" && {
    rm -f "$1.$$.valgrind.log"
    exit 0
}
echo "valgrind: $2 failed"
cat "$1.$$.valgrind.log"
rm -f "$1.$$.valgrind.log"
exit 1
