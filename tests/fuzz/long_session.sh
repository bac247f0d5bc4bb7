#!/usr/bin/env bash
# Resident memory of the server over a long mixed session (not a test: a
# measurement). Feeds ROUNDS rounds of the session of hostile_session.cpp to
# the server, STEP rounds at a time, and prints the server's resident set
# size after each step. Memory that grows after the first steps is a leak
# or an unbounded cache.
#
# usage: tests/fuzz/long_session.sh BUILD_DIR [ROUNDS [STEP]]
#   BUILD_DIR: an optimised build without sanitizers (its
#   src/server/zarvik-server and tests/fuzz/long_session_input are used)
set -eu
if [ $# -lt 1 ]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
build=$1 rounds=${2:-500} step=${3:-50}
server=$build/src/server/zarvik-server
input=$build/tests/fuzz/long_session_input
for f in "$server" "$input"; do
  [ -x "$f" ] || { echo "missing $f" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/in"
"$server" <"$work/in" >"$work/out" &
pid=$!
exec 3>"$work/in"
"$input" "$step" >"$work/step" 2>"$work/per-round"
echo "$(cat "$work/per-round"); $rounds rounds, $step per step"
done_rounds=0
while [ "$done_rounds" -lt "$rounds" ]; do
  cat "$work/step" >&3
  done_rounds=$((done_rounds + step))
  # Wait until the server has answered the whole step: it ends with "version".
  expected=$((done_rounds))
  while [ "$(grep -c '^ZARVIK version' "$work/out" || true)" -lt "$expected" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "server ended early" >&2; exit 1; }
    sleep 0.05
  done
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  echo "after $done_rounds rounds: VmRSS ${rss} kB"
done
exec 3>&-
wait "$pid"
echo "exit status $?"
