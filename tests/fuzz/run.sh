#!/usr/bin/env bash
# Fuzzes one target by hand.
#
# usage: tests/fuzz/run.sh TARGET MINUTES [BUILD_DIR]
#   TARGET     xml_model, text_model, expression, protocol or state_text
#   MINUTES    how long to fuzz
#   BUILD_DIR  a fuzz build (default: build-fuzz beside the source tree), made by
#     cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang \
#       -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVIK_FUZZ=ON
#     cmake --build build-fuzz --target fuzz_TARGET
#
# The seed corpus tests/fuzz/corpus/TARGET is read, never written: the
# growing corpus lives in BUILD_DIR/fuzz/TARGET/corpus, and each input that
# fails lands in BUILD_DIR/fuzz/TARGET/ as crash-*, timeout-*, leak-* or oom-*.
# Once its cause is mended, copy it to tests/fuzz/regressions/TARGET/ under a
# name that says what it shows; every build replays it (CTest fuzz_TARGET).
# ZARVIK_FUZZ_BUDGET_MB (default 96) is the memory one input may hold before
# operator new fails as under a process limit; a small value (say 4) drives
# inputs into the out-of-memory paths.
# Inputs run in a child process (-fork=1), so a failing input is saved and the
# run goes on: look in BUILD_DIR/fuzz/TARGET/ when it ends.
set -eu
if [ $# -lt 2 ]; then
  sed -n '2,18p' "$0" >&2
  exit 2
fi
target=$1 minutes=$2
here=$(cd "$(dirname "$0")" && pwd)
build=${3:-$here/../../../build-fuzz}
binary=$build/tests/fuzz/fuzz_$target
if [ ! -x "$binary" ]; then
  echo "no $binary: build the target fuzz_$target in a fuzz build first" >&2
  exit 2
fi
case $target in
  protocol) max_len=4096 ;;
  state_text) max_len=512 ;;
  expression) max_len=256 ;;
  *) max_len=4096 ;;
esac
work=$build/fuzz/$target
mkdir -p "$work/corpus"
cd "$work"
exec "$binary" -fork=1 -ignore_timeouts=1 -ignore_ooms=1 -ignore_crashes=1 \
  -max_total_time=$((minutes * 60)) -timeout=20 -rss_limit_mb=2048 -max_len=$max_len \
  -dict="$here/zarvik.dict" -artifact_prefix="$work/" -print_final_stats=1 \
  "$work/corpus" "$here/corpus/$target"
