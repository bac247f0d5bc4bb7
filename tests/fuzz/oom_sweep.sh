#!/usr/bin/env bash
# The server under real process memory limits (ulimit -v), swept over a range
# of limits on models that do not fit, so that memory runs out while the
# server reads a model, compiles it, explores, stores states, records and
# builds a trace and writes the answer. Every run sends the options (search
# order, trace option), a model, one check, then a small model and a small
# check. It must end with status 0, no signal and within the time limit, and
# answer: the model (or the out-of-memory error, and then "No system
# received" to the check), the check's verdict as the model expects it (or
# the out-of-memory error), then the small model and check exactly as a
# fresh server under the same limit answers them.
#
# usage: tests/fuzz/oom_sweep.sh [--short] [--jobs N] [--timeout S] [--where] BUILD_DIR
#   --short      one or two limits of a few kinds (the CTest entry, about a
#                minute)
#   --jobs N     runs side by side (default 4; their limits must fit the machine)
#   --timeout S  seconds per run (default 1200, 150 with --short)
#   --where      for each run answered with the out-of-memory error, run it
#                again under gdb and name the stage that raised std::bad_alloc
# Needs a build without sanitizers (their shadow memory does not fit under a
# limit) and python3 for the model generators of bench/models; exits 77
# (skipped) without python3. Prints one line per run and a summary; the exit
# status is 0 when every run held.
set -u

root=$(cd "$(dirname "$0")/../.." && pwd)
self="$root/tests/fuzz/oom_sweep.sh"

# Classifies the answers of one run. Arguments: the answers, the model's
# answer alone, the small model's answers on a fresh server, the expected
# verdict, the whole expected answer to the check (empty when not known), the
# exit status. Prints "held" or "FAILED", then the outcome of the load, of
# the check and of the small model.
classify() {
  python3 - "$@" <<'PY'
import sys
out, load_ref, small_ref, verdict, expect_ref, status = sys.argv[1:7]
def text(path):
    try:
        return open(path, encoding="latin-1").read()
    except OSError:
        return ""
answers, load, small, expect = text(out), text(load_ref), text(small_ref), text(expect_ref)
def out_of_memory(s):
    # The answer: "error", the text and the page, "for more information.", "."
    lines = s.split("\n")
    if lines[:2] != ["error", "Out of memory. See "] or len(lines) < 6 or lines[4] != ".":
        return None
    return "\n".join(lines[:5]) + "\n"
def done(held, *outcomes):
    print(("held" if held else "FAILED"), *outcomes)
    sys.exit(0)
if status == "124":
    done(False, "timeout", "-", "-")
if status != "0":
    done(False, "status=" + status, "-", "-")
greeting = "ok\n.\nok\n.\n"
if not answers.startswith(greeting):
    done(False, "no-greeting", "-", "-")
rest = answers[len(greeting):]
next_result = "next-wrong"
if small and rest.endswith(small):
    next_result = "next-ok"
    rest = rest[: len(rest) - len(small)]
if load and rest.startswith(load):
    load_result, rest = "loaded", rest[len(load):]
elif out_of_memory(rest):
    load_result, rest = "load-OOM", rest[len(out_of_memory(rest)):]
else:
    done(False, "load-wrong", "-", next_result)
if load_result == "load-OOM":
    check_result = "no-system" if rest == "error\nNo system received\n.\n" else "check-wrong"
elif out_of_memory(rest) == rest:
    check_result = "check-OOM"
elif rest.startswith("ok\n" + verdict + "\n") and (not expect or rest == expect):
    check_result = "verdict-" + verdict
else:
    check_result = "check-wrong"
done(next_result == "next-ok" and not check_result.endswith("wrong"),
     load_result, check_result, next_result)
PY
}

# The stage that raised the first std::bad_alloc of a run, from the
# innermost frame that names one, run again under gdb.
where_stage() {
  local server=$1 session=$2 kb=$3 trace frame wrapper
  command -v gdb >/dev/null || { echo "no-gdb"; return; }
  wrapper=$(mktemp)
  printf '#!/bin/sh\nulimit -v %s\nexec "$@"\n' "$kb" >"$wrapper"
  chmod +x "$wrapper"
  trace=$(gdb -q -batch -ex "set exec-wrapper $wrapper" -ex 'catch throw std::bad_alloc' \
    -ex "run <$session >/dev/null" -ex 'bt 40' "$server" 2>/dev/null | grep '^#')
  rm -f "$wrapper"
  while IFS= read -r frame; do
    case "$frame" in
    *readBlock* | *readLine*) echo reading-the-text; return ;;
    *replayTrace* | *collectSuccessors* | *chooseSuccessor* | *Path::* | *createTrace*)
      echo building-the-trace; return ;;
    *printForProtocol* | *writeTrace* | *writeDiagnostics* | *writeProcesses* | *basic_stringbuf*)
      echo writing-the-answer; return ;;
    *TraceStore*) echo recording-the-trace; return ;;
    *DataAllocator* | *StateSet* | *Storage* | *PassedWaitingList* | *PassedList* | *KeySlab* | \
      *KeyTable* | *IndexTable* | *StateOrder*)
      echo storing; return ;;
    *compiler::* | *ZarvikSystem* | *ModelChecker::ModelChecker* | *cdd_init* | *cdd_add_clocks*)
      echo compiling; return ;;
    *xml* | *XMLReader* | *zolt* | *TypeChecker* | *Builder* | *ZOLT::*) echo loading; return ;;
    *engine::* | *checker::* | *model::*) echo exploring; return ;;
    esac
  done <<<"$trace"
  echo unknown
}

# One run: oom_sweep.sh --run SERVER WORK TIMEOUT WHERE CASE LIMIT_MB, over
# the files WORK/CASE.{session,load,verdict,expect} that the sweep made.
run_one() {
  local server=$1 work=$2 limit=$3 where=$4 case=$5 mb=$6
  local base="$work/$case.$mb" kb=$((mb * 1024)) small="$work/small.$mb"
  # The small model on a fresh server under the same limit.
  if [ ! -e "$small" ]; then
    (ulimit -v "$kb"; "$server" <"$work/small.session" 2>/dev/null | tail -c +6 >"$small.$$")
    mv -f "$small.$$" "$small"
  fi
  local start=$SECONDS status measure=()
  # The peak resident memory, where /usr/bin/time is there to measure it.
  [ -x /usr/bin/time ] && measure=(/usr/bin/time -f '%M' -o "$base.peak")
  (ulimit -v "$kb"; exec "${measure[@]}" timeout "$limit" "$server") \
    <"$work/$case.session" >"$base.out" 2>"$base.err"
  status=$?
  local seconds=$((SECONDS - start)) peak result stage=""
  peak=$(tail -1 "$base.peak" 2>/dev/null | tr -cd '0-9')
  peak=$([ -n "$peak" ] && echo "$((peak / 1024))" || echo "-")
  result=$(classify "$base.out" "$work/$case.load" "$small" "$(cat "$work/$case.verdict")" \
    "$work/$case.expect" "$status")
  if [ "$where" = 1 ] && [[ "$result" == *OOM* ]]; then
    stage="  raised in: $(where_stage "$server" "$work/$case.session" "$kb")"
  fi
  read -r held outcome <<<"$result"
  printf '%-6s %5d MB  %-26s %-32s %5d s  peak %5s MB%s\n' "$held" "$mb" "$case" "$outcome" \
    "$seconds" "$peak" "$stage"
}

if [ "${1:-}" = --run ]; then
  shift
  run_one "$@"
  exit 0
fi

short=0 jobs=4 timeout="" where=0 build=""
while [ $# -gt 0 ]; do
  case "$1" in
  --short) short=1 ;;
  --jobs) jobs=$2; shift ;;
  --timeout) timeout=$2; shift ;;
  --where) where=1 ;;
  -h | --help) sed -n '2,25p' "$0"; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) build=$1 ;;
  esac
  shift
done
if [ -z "$build" ]; then
  sed -n '2,25p' "$0" >&2
  exit 2
fi
server="$build/src/server/zarvik-server"
[ -x "$server" ] || { echo "missing $server" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed for the model generators: skipped" >&2; exit 77; }
[ -n "$timeout" ] || timeout=$([ "$short" = 1 ] && echo 150 || echo 1200)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
models="$root/bench/models"

# The small model is checked with the options back at their start values.
cat >"$work/small.session" <<'XML'
setOptions
order 0
trace 0
.
newXMLSystem2
<nta><declaration>clock x, y;
int[0,3] n;</declaration>
<template><name>P</name>
<location id="id0"><name>L0</name></location>
<init ref="id0"/>
<transition><source ref="id0"/><target ref="id0"/><label kind="guard">n &lt; 3 &amp;&amp; x &gt;= 1</label><label kind="assignment">n = n + 1, x = 0</label></transition>
</template>
<system>system P;</system></nta>
.
modelCheck
E<> n == 3
.
XML

# make_case NAME MODEL-FILE ORDER TRACE VERDICT QUERY [fits]
# With "fits" the check finishes without a limit, and its whole answer there
# (trace included) is the one expected.
make_case() {
  local name=$1 model=$2 order=$3 trace=$4 verdict=$5 query=$6 fits=${7:-}
  {
    printf 'setOptions\norder %s\ntrace %s\n.\nnewXMLSystem2\n' "$order" "$trace"
    cat "$model"
    echo .
  } >"$work/$name.loadsession"
  "$server" <"$work/$name.loadsession" | tail -c +11 >"$work/$name.load"
  { cat "$work/$name.loadsession"; printf 'modelCheck\n%s\n.\n' "$query"; } >"$work/$name.check"
  cat "$work/$name.check" "$work/small.session" >"$work/$name.session"
  echo "$verdict" >"$work/$name.verdict"
  : >"$work/$name.expect"
  if [ "$fits" = fits ]; then
    "$server" <"$work/$name.check" | tail -c +$((11 + $(wc -c <"$work/$name.load"))) \
      >"$work/$name.expect"
  fi
  rm -f "$work/$name.loadsession" "$work/$name.check"
}

gen() { python3 "$models/$1.py" "$2" >"$work/$1-$2.xml" || exit 2; }
gen fischer 14
gen csmacd 16
gen fischer 16
# Fischer with its declaration padded by 60 MB of comment lines: reading,
# parsing and checking the text runs out of memory first.
python3 - "$work/fischer-14.xml" "$work/fischer-14-padded.xml" <<'PY' || exit 2
import sys
text = open(sys.argv[1]).read()
pad = "// " + "x" * 76 + "\n"
text = text.replace("<declaration>", "<declaration>" + pad * ((60 << 20) // len(pad)), 1)
open(sys.argv[2], "w").write(text)
PY

fischer_query="A[] not (P1.cs and P2.cs)"
csmacd_query="A[] not (Bus.Active and Station1.Start and Station2.Start)"
# Every process waiting at once: depth-first search finds it at the end of a
# path of some 200,000 steps, so the trace is long to build and to write.
all_wait="E<> $(seq -s ' and ' 1 16 | sed 's/[0-9][0-9]*/P&.wait/g')"

# order:trace:limits of the explorations, limits of the long trace and of
# the padded text, in MB.
if [ "$short" = 1 ]; then
  explorations="0:0:80,160 1:1:80"
  trace_limits="160 320"
  padded_limits="200 280"
else
  all="64,96,128,192,256,384,512,768,1024,1536"
  explorations="0:0:$all 0:1:$all 1:0:$all 1:1:$all"
  trace_limits=$(seq 64 32 640)
  padded_limits=$(seq 100 20 400)
fi

runs="$work/runs"
: >"$runs"
for exploration in $explorations; do
  IFS=: read -r order trace limits <<<"$exploration"
  o=$([ "$order" = 0 ] && echo bfs || echo dfs)
  make_case "fischer14-$o-trace$trace" "$work/fischer-14.xml" "$order" "$trace" T "$fischer_query"
  make_case "csmacd16-$o-trace$trace" "$work/csmacd-16.xml" "$order" "$trace" T "$csmacd_query"
  for mb in ${limits//,/ }; do
    echo "fischer14-$o-trace$trace $mb" >>"$runs"
    echo "csmacd16-$o-trace$trace $mb" >>"$runs"
  done
done
make_case fischer16-wait-dfs-trace1 "$work/fischer-16.xml" 1 1 T "$all_wait" fits
for mb in $trace_limits; do echo "fischer16-wait-dfs-trace1 $mb" >>"$runs"; done
make_case fischer14-padded "$work/fischer-14-padded.xml" 0 0 T "$fischer_query"
for mb in $padded_limits; do echo "fischer14-padded $mb" >>"$runs"; done

echo "oom_sweep: $(wc -l <"$runs") runs, $jobs at a time, at most ${timeout} s each"
# The largest limits first: they take longest.
sort -k2,2nr "$runs" |
  xargs -P "$jobs" -L 1 "$self" --run "$server" "$work" "$timeout" "$where" |
  tee "$work/results"

held=$(grep -c '^held' "$work/results")
failed=$(grep -c '^FAILED' "$work/results")
echo "oom_sweep: $held held, $failed failed; outcomes:"
awk '{ print "  " $5 " " $6 " " $7 }' "$work/results" | sort | uniq -c
[ "$failed" = 0 ] && [ "$held" = "$(wc -l <"$runs")" ]
