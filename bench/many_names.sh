#!/usr/bin/env bash
# Loading models with many names through the optimised server.
#
# For every row (kind, N) the runner generates the model with
# bench/models/many_names.py, sends "newXMLSystem2" and "quit" to
# zarvik-server and prints the wall time and peak resident memory of the
# whole server process, and whether the model loaded without diagnostics.
#
# Usage: bench/many_names.sh [--timeout SECONDS] [--build DIR] [--no-build] [ROW...]
#   --timeout S      time limit per run (default 600)
#   --build DIR      Release build directory (default build/bench-checks)
#   --no-build       use the server in DIR as it is
#   ROW              "kind N", e.g. "globals 80000"; given rows replace the
#                    default list (globals 80000, ranges 40000, functions 100000)
# Never part of ./test.sh: these are measurements, not tests.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench-checks"
limit=600
do_build=1
rows=()

while [ $# -gt 0 ]; do
  case "$1" in
  --timeout) limit=$2; shift ;;
  --build) build=$2; shift ;;
  --no-build) do_build=0 ;;
  -h | --help) sed -n '2,15p' "$0"; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) rows+=("$1") ;;
  esac
  shift
done
[ ${#rows[@]} -gt 0 ] || rows=("globals 80000" "ranges 40000" "functions 100000")

if [ "$do_build" = 1 ]; then
  {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVIK_TESTS=OFF &&
      cmake --build "$build" -j "$(nproc)" --target zarvik-server
  } >&2 || { echo "build failed" >&2; exit 1; }
fi
server="$build/src/server/zarvik-server"
[ -x "$server" ] || { echo "missing $server" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "| kind | N | loaded | wall s | peak MB |"
echo "|---|---|---|---|---|"
for row in "${rows[@]}"; do
  read -r kind n <<<"$row"
  if ! python3 "$root/bench/models/many_names.py" "$kind" "$n" >"$work/model.xml"; then
    echo "| $kind | $n | generator failed | | |"
    continue
  fi
  { echo newXMLSystem2; cat "$work/model.xml"; echo .; echo quit; } >"$work/session"
  timeout "$limit" /usr/bin/time -f '%e %M' -o "$work/time" "$server" <"$work/session" \
    >"$work/out" 2>"$work/err"
  if [ $? = 124 ]; then
    echo "| $kind | $n | timeout | >$limit | - |"
    continue
  fi
  # After the greeting ("ok", "."), a clean load answers "ok", ".", "1".
  loaded=$([ "$(sed -n 3,5p "$work/out" | paste -sd' ')" = "ok . 1" ] && echo yes || echo no)
  read -r seconds peak_kb <"$work/time"
  printf '| %s | %s | %s | %s | %.1f |\n' "$kind" "$n" "$loaded" "$seconds" "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')"
done
