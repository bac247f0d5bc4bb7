#!/usr/bin/env bash
# Fails when a C++ source under src/, tests/ or bench/ differs from what the
# tree's .clang-format makes of it. Only the clang-format release that
# scripts/setup.sh installs is used: another release formats some constructs
# differently, and the check must not depend on which one a machine has.
# Generated sources live in the build tree and are not looked at.
# Usage: check_format.sh ROOT (the top of the source tree)
set -euo pipefail
root=$1
. "$root/scripts/setup.sh"
formatter=$ZARVIK_CLANG_FORMAT
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "format check: $formatter is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
cd "$root"
# Each deviation is reported as a warning naming file and line; --Werror
# turns the exit status into a failure.
if ! find src tests bench -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) \
  -print0 | sort -z | xargs -0 "$formatter" --style=file --dry-run --Werror; then
  echo "format check: the files above differ from .clang-format; run $formatter -i on them" >&2
  exit 1
fi
echo "format kept: every C++ source matches .clang-format ($formatter)"
