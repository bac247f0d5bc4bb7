#!/usr/bin/env bash
# Installs what is missing, then
#  1. builds with AddressSanitizer and UndefinedBehaviorSanitizer (build/test)
#     and runs every test there;
#  2. builds the optimised configuration (-O2 -DNDEBUG, build/opt) and runs
#     the tests again, so faults that asserts hide in the first build show.
# Every test is stopped after ZARVIK_TEST_TIMEOUT seconds (default 300) and
# counted failed, so a hang fails the run instead of stalling it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
zarvik_install_packages
jobs=$(zarvik_jobs)
timeout=${ZARVIK_TEST_TIMEOUT:-300}

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVIK_SANITIZE=ON \
  -DZARVIK_TEST_TIMEOUT="$timeout"
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout "$timeout"

cmake -S . -B build/opt -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVIK_TESTS=ON -DZARVIK_BENCH=OFF \
  -DZARVIK_TEST_TIMEOUT="$timeout"
cmake --build build/opt -j "$jobs"
ctest --test-dir build/opt --output-on-failure -j "$jobs" --timeout "$timeout"
