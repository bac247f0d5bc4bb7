#!/usr/bin/env bash
# The server under a real process memory limit (ulimit -v): a check whose
# exploration outgrows the limit must be answered with the out-of-memory
# text, and the server must go on to answer a small model afterwards as a
# fresh server does. Needs a build without sanitizers (their shadow memory
# does not fit under a small limit). Prints both answers and the verdict.
#
# usage: tests/fuzz/oom_session.sh BUILD_DIR [LIMIT_KB]
set -u
if [ $# -lt 1 ]; then
  sed -n '2,9p' "$0" >&2
  exit 2
fi
server=$1/src/server/zarvik-server limit=${2:-300000}
[ -x "$server" ] || { echo "missing $server" >&2; exit 2; }

model() { # $1: the counter's top value
  cat <<XML
newXMLSystem2
<nta><declaration>clock x, y;
int[0,$1] n;</declaration>
<template><name>P</name>
<location id="id0"><name>L0</name></location>
<init ref="id0"/>
<transition><source ref="id0"/><target ref="id0"/><label kind="guard">n &lt; $1 &amp;&amp; x &gt;= 1</label><label kind="assignment">n = n + 1, x = 0</label></transition>
</template>
<system>system P;</system></nta>
.
XML
}
small() {
  model 3
  printf 'modelCheck\nE<> n == 3\n.\ngetInitialState\n'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
small | "$server" >"$work/alone"
{ model 100000000; printf 'modelCheck\nE<> false\n.\n'; small; } |
  (ulimit -v "$limit"; "$server") >"$work/limited"
status=$?
echo "--- answers under ulimit -v $limit (exit status $status):"
cat "$work/limited"
result=0
grep -q '^Out of memory. See $' "$work/limited" || { echo "no out-of-memory answer"; result=1; }
# The small model's answers (everything after its "newXMLSystem2") must
# equal those of a fresh server.
tail -n "$(($(wc -l <"$work/alone") - 2))" "$work/alone" >"$work/alone.tail"
tail -n "$(wc -l <"$work/alone.tail")" "$work/limited" >"$work/limited.tail"
if cmp -s "$work/alone.tail" "$work/limited.tail" && [ "$status" = 0 ]; then
  echo "--- the server went on and answered the small model as a fresh server"
else
  echo "--- the answers after the failure differ from a fresh server's:"
  diff "$work/alone.tail" "$work/limited.tail"
  result=1
fi
exit $result
