#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
zarvik_install_packages
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVIK_SANITIZE=ON
cmake --build build/test -j "$(zarvik_jobs)"
ctest --test-dir build/test --output-on-failure -j "$(zarvik_jobs)"
