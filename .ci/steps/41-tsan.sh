#!/bin/sh
# Builds the concurrency tests (and what they load) with ThreadSanitizer and
# runs them: one instance processing while other
# threads send it requests, and eight instances processing at once. Any data
# race fails. (Tests that load the module into third-party tools are left
# out: those tools carry no ThreadSanitizer runtime.)
set -eu
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
