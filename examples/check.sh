#!/bin/sh
# Checks queries on a model with zarvik-server and prints the server's
# answers as they come: the model answer, then per query "ok", the verdict
# and the trace text (or "-1 0 " without a trace).
#
# usage: examples/check.sh MODEL.xml QUERY [QUERY ...]
#   examples/check.sh examples/timer.xml 'E<> Timer.Done'
#   TRACE=1 examples/check.sh examples/mutex.xml 'A[] not (P1.CS && P2.CS)' 'P1.Req --> P1.CS'
#
# Options from the environment: TRACE (0 none, 1 some, 2 shortest, 3 fastest;
# default 0), ORDER (0 breadth-first, 1 depth-first, 2 random depth-first;
# default 0), REPRESENTATION (0 exact, 1 compact, 2 under-, 3
# over-approximation; default 1). SERVER names the server (default: the one
# ./run.sh builds).
set -eu
if [ $# -lt 2 ]; then
  sed -n '6,8p' "$0" >&2
  exit 2
fi
model=$1
shift
server=${SERVER:-$(dirname "$0")/../build/run/src/server/zarvik-server}
{
  printf 'setOptions\ntrace %s\norder %s\nrepresentation %s\n.\n' \
    "${TRACE:-0}" "${ORDER:-0}" "${REPRESENTATION:-1}"
  # The model is one text block: its lines, then a line ".". The blank line
  # keeps the "." on a line of its own when the file lacks a final newline.
  printf 'newXMLSystem2\n'
  cat "$model"
  printf '\n.\n'
  for query in "$@"; do
    printf 'modelCheck\n%s\n.\n' "$query"
  done
  printf 'quit\n'
} | "$server"
