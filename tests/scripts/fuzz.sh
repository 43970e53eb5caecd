#!/usr/bin/env bash
# The fuzz targets, each for a short fixed time (scripts/fuzz builds them with clang
# and the sanitizers). Skipped, with the reason, only when clang with libFuzzer is
# missing; any crash, sanitizer report or time-out fails.
#   fuzz.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
root=$(cd "$2/.." && pwd)
"$root/scripts/fuzz" "${VORNELIA_FUZZ_SECONDS:-10}"
status=$?
[ $status -eq 77 ] && echo "SKIPPED: clang with libFuzzer is missing (scripts/setup installs clang and libclang-rt-dev)"
exit $status
