#!/bin/sh
# Builds everything with ThreadSanitizer (tsan preset) and runs the
# concurrency tests: one instance processing while other threads send it
# requests, and eight instances processing at once. Any data race fails.
set -eu
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -R '^Concurrency\.'
