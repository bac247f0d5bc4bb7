#!/usr/bin/env bash
# Whole checks through the optimised server over the benchmark families.
#
# For every row (family, N, query, options) the runner generates the model
# with bench/models/FAMILY.py, sends "setOptions", "newXMLSystem2" and
# "modelCheck" to zarvik-server and measures the wall time and peak resident
# memory of the whole server process; then bench_checker_checks runs the same
# check over the libraries for the figures the protocol never carries (states
# stored and explored, bytes of the store per stored state). The expected
# verdict is read from the generated model's top comment.
#
# Usage: bench/checks.sh [--quick] [--runs N] [--timeout SECONDS] [--build DIR]
#                        [--no-build] [--compare REFDIR] [ROW...]
#   --quick          small sizes only (under a minute)
#   --runs N         server runs per row (default 3): wall time and peak
#                    memory are the best of them, "load" the machine's
#                    one-minute load average when the row ended
#   --timeout S      time limit per run (default 300)
#   --build DIR      Release build directory (default build/bench-checks)
#   --no-build       use the binaries in DIR as they are
#   --compare REFDIR for every FAMILY-N.xml/.q in REFDIR, check that the
#                    generated model gives the same verdicts and stored-state
#                    counts as the document, query by query
#   ROW              "family N query options", e.g. "fischer 8 1 dfs,exact";
#                    given rows replace the default list
# Options of a row, comma separated (defaults are the server's):
#   bfs|dfs  exact|compact  red0|red1  trace0|trace1
# Never part of ./test.sh: these are measurements, not tests.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
models="$root/bench/models"
build="$root/build/bench-checks"
limit=300
quick=0
runs=3
do_build=1
compare=""
rows=()

while [ $# -gt 0 ]; do
  case "$1" in
  --quick) quick=1 ;;
  --runs) runs=$2; shift ;;
  --timeout) limit=$2; shift ;;
  --build) build=$2; shift ;;
  --no-build) do_build=0 ;;
  --compare) compare=$2; shift ;;
  -h | --help) sed -n '2,29p' "$0"; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) rows+=("$1") ;;
  esac
  shift
done

if [ "$do_build" = 1 ]; then
  {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVIK_TESTS=OFF &&
      cmake --build "$build" -j "$(nproc)" --target zarvik-server bench_checker_checks
  } >&2 || { echo "build failed" >&2; exit 1; }
fi
server="$build/src/server/zarvik-server"
stats="$build/bench/bench_checker_checks"
for program in "$server" "$stats"; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The server's option lines for a row's option list.
option_lines() {
  local order=0 representation=1 reduction=1 trace=0 word
  for word in ${1//,/ }; do
    case "$word" in
    bfs) order=0 ;; dfs) order=1 ;;
    exact) representation=0 ;; compact) representation=1 ;;
    red0) reduction=0 ;; red1) reduction=1 ;;
    trace0) trace=0 ;; trace1) trace=1 ;;
    *) echo "unknown row option $word" >&2; return 1 ;;
    esac
  done
  printf 'order %s\nrepresentation %s\nreduction %s\ntrace %s\n' \
    "$order" "$representation" "$reduction" "$trace"
}

# key=value arguments of bench_checker_checks from the option lines.
stats_arguments() { sed -e 's/ /=/' "$1" | tr '\n' ' '; }

# The expected verdict of query k (1-based) from the model's top comment.
expected_verdict() {
  grep -E '^    expected [TFM]' "$1" | sed -n "${2}p" | sed -E 's/^    expected ([TFM]).*/\1/'
}

# Runs the server on the session in $1 once; sets verdict, seconds, peak_mb.
run_server_once() {
  local session=$1 out="$work/server.out" measured="$work/time.out" status
  timeout "$limit" /usr/bin/time -f '%e %M' -o "$measured" "$server" <"$session" >"$out" 2>"$work/server.err"
  status=$?
  if [ "$status" = 124 ]; then
    verdict="timeout"; seconds=">$limit"; peak_mb="-"
    return
  fi
  # The verdict is the line after the "ok" of the "modelCheck" answer.
  verdict=$(awk 'previous == "ok" && ($0 == "T" || $0 == "F" || $0 == "M") { print; exit } { previous = $0 }' "$out")
  [ -n "$verdict" ] || verdict="error"
  read -r seconds peak_kb <"$measured" || { seconds="?"; peak_kb=0; }
  peak_mb=$(awk -v kb="$peak_kb" 'BEGIN { printf "%.1f", kb / 1024 }')
}

# Runs the server $runs times on the session in $1 and keeps the best time
# and memory: the machine is often shared, and other load only ever adds to
# a run. A verdict that changes between runs is marked. Sets load too.
run_server() {
  local i best_seconds="" best_mb="" first_verdict=""
  for ((i = 0; i < runs; i++)); do
    run_server_once "$1"
    [ "$verdict" = "timeout" ] && break
    [ -z "$first_verdict" ] && first_verdict=$verdict
    [ "$verdict" = "$first_verdict" ] || first_verdict="$first_verdict/$verdict (unstable!)"
    if [ -z "$best_seconds" ] || awk -v a="$seconds" -v b="$best_seconds" 'BEGIN { exit !(a < b) }'; then
      best_seconds=$seconds
    fi
    if [ -z "$best_mb" ] || awk -v a="$peak_mb" -v b="$best_mb" 'BEGIN { exit !(a < b) }'; then
      best_mb=$peak_mb
    fi
  done
  load=$(cut -d' ' -f1 /proc/loadavg)
  [ "$verdict" = "timeout" ] && return
  verdict=$first_verdict seconds=$best_seconds peak_mb=$best_mb
}

# Runs the statistics program; sets stored, explored, per_state, stats_verdict.
run_stats() {
  local model=$1 query=$2 options=$3 line
  line=$(timeout "$limit" "$stats" "$model" "$query" $(stats_arguments "$options") 2>"$work/stats.err")
  if [ $? = 124 ]; then
    stored="-"; explored="-"; per_state="-"; stats_verdict="timeout"
    return
  fi
  field() { sed -nE "s/.*(^| )$1=([^ ]*).*/\\2/p" <<<"$line"; }
  stored=$(field stored); explored=$(field explored); per_state=$(field bytes_per_state)
  stats_verdict=$(field verdict)
  [ -n "$stats_verdict" ] || { stats_verdict="error"; stored="-"; explored="-"; per_state="-"; }
}

generate() { # family N -> model file, query file
  python3 "$models/$1.py" "$2" >"$work/$1-$2.xml" &&
    python3 "$models/$1.py" --queries "$2" >"$work/$1-$2.q"
}

one_row() {
  local family=$1 n=$2 k=$3 options=${4:-bfs,compact,red1,trace0}
  generate "$family" "$n" || { echo "| $family-$n | generator failed |"; return; }
  local model="$work/$family-$n.xml" query expected
  query=$(sed -n "${k}p" "$work/$family-$n.q")
  expected=$(expected_verdict "$model" "$k")
  option_lines "$options" >"$work/options" || return
  options=$(awk '{ print $1 == "order" ? ($2 == 0 ? "bfs" : "dfs") : $1 == "representation" ? ($2 == 0 ? "exact" : "compact") : $1 == "reduction" ? "red" $2 : "trace" $2 }' "$work/options" | paste -sd' ')
  {
    echo setOptions; cat "$work/options"; echo .
    echo newXMLSystem2; cat "$model"; echo .
    echo modelCheck; echo "$query"; echo .
    echo quit
  } >"$work/session"
  run_server "$work/session"
  if [ "$verdict" = "timeout" ]; then
    # The library run would take as long: its figures stay open.
    stored="-"; explored="-"; per_state="-"; stats_verdict="timeout"
  else
    run_stats "$model" "$query" "$work/options"
  fi
  local mark="$verdict"
  if [ "$verdict" != "timeout" ]; then
    [ "$verdict" = "$expected" ] && mark="$verdict" || mark="$verdict (expected $expected!)"
    [ "$stats_verdict" = "$verdict" ] || mark="$mark (library run: $stats_verdict!)"
  fi
  printf '| %s-%s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$family" "$n" "$k" "$options" \
    "$mark" "$stored" "$explored" "$per_state" "$seconds" "$peak_mb" "$load"
}

compare_references() {
  local dir=$1 xml name family n k query ours theirs failed=0
  for xml in "$dir"/*-*.xml; do
    name=$(basename "$xml" .xml); family=${name%-*}; n=${name##*-}
    [ -f "$models/$family.py" ] || continue
    generate "$family" "$n" || { echo "$name: generator failed"; failed=1; continue; }
    if ! cmp -s "$work/$family-$n.q" "$dir/$name.q"; then
      echo "$name: queries differ"; failed=1; continue
    fi
    for k in 1 2 3; do
      query=$(sed -n "${k}p" "$dir/$name.q")
      [ -n "$query" ] || continue
      ours=$(timeout "$limit" "$stats" "$work/$family-$n.xml" "$query" | sed -E 's/ (check_s|peak_kb|store_bytes|bytes_per_state)=[^ ]*//g')
      theirs=$(timeout "$limit" "$stats" "$xml" "$query" | sed -E 's/ (check_s|peak_kb|store_bytes|bytes_per_state)=[^ ]*//g')
      if [ -z "$ours" ] || [ "$ours" != "$theirs" ]; then
        echo "$name q$k: generated '$ours' reference '$theirs'"; failed=1
      else
        echo "$name q$k: same ($ours)"
      fi
    done
  done
  return $failed
}

if [ -n "$compare" ]; then
  compare_references "$compare"
  exit $?
fi

if [ ${#rows[@]} = 0 ]; then
  if [ "$quick" = 1 ]; then
    rows=(
      "fischer 4 1" "fischer 6 1" "fischer 6 1 bfs,exact" "fischer 6 1 dfs" "fischer 6 1 red0"
      "fischer 6 3 trace1" "fischer 6 2"
      "csmacd 4 1" "csmacd 6 1" "csmacd 4 3 trace1"
      "traingate 3 1" "traingate 4 1" "traingate 4 1 dfs,exact"
      "fddi 4 1" "fddi 10 1" "fddi 4 3 trace1"
      "critical_region 2 1" "critical_region 3 1" "critical_region 3 2" "critical_region 3 1 trace1"
    )
  else
    rows=(
      "fischer 6 1" "fischer 8 1" "fischer 10 1"
      "fischer 8 1 bfs,exact" "fischer 10 1 bfs,exact" "fischer 8 1 dfs" "fischer 8 1 red0"
      "fischer 8 1 dfs,exact,red0" "fischer 8 3 trace1" "fischer 8 2"
      "csmacd 8 1" "csmacd 10 1" "csmacd 12 1" "csmacd 10 1 bfs,exact" "csmacd 10 1 dfs"
      "csmacd 10 3 trace1"
      "traingate 4 1" "traingate 5 1" "traingate 6 1" "traingate 5 1 bfs,exact" "traingate 5 1 dfs"
      "traingate 5 3 trace1"
      "fddi 10 1" "fddi 10 1 bfs,exact" "fddi 10 1 dfs" "fddi 10 1 red0" "fddi 10 3 trace1"
      "fddi 20 1" "fddi 40 1" "fddi 20 1 dfs" "fddi 40 1 dfs"
      "critical_region 4 1" "critical_region 4 2" "critical_region 4 2 bfs,exact"
      "critical_region 4 1 dfs" "critical_region 4 1 trace1"
    )
  fi
fi

commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
memory=$(awk '/^MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo)
echo "Machine: $(nproc) cores, $memory; $(date -u '+%Y-%m-%d %H:%M UTC'); commit $commit; time limit ${limit} s per run; best of $runs server runs per row"
echo
echo "| model | query | options | verdict | stored | explored | B/stored | wall s | peak MB | load |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for row in "${rows[@]}"; do
  # shellcheck disable=SC2086
  one_row $row
done
