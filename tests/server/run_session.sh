#!/usr/bin/env bash
# Runs one protocol session: the server reads INPUT on standard input; its
# standard output must equal EXPECTED byte for byte and its exit status the
# number in STATUS. The output is kept in ACTUAL for inspection.
#
# usage: run_session.sh SERVER INPUT EXPECTED STATUS ACTUAL
set -u
if [ $# -ne 5 ]; then
  echo "usage: $0 SERVER INPUT EXPECTED STATUS ACTUAL" >&2
  exit 2
fi
server=$1 input=$2 expected=$3 status_file=$4 actual=$5

"$server" <"$input" >"$actual"
status=$?
read -r expected_status <"$status_file"

result=0
if ! diff -a -u "$expected" "$actual"; then
  echo "standard output differs from $expected" >&2
  result=1
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status" >&2
  result=1
fi
exit $result
