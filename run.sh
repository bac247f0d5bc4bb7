#!/usr/bin/env bash
# Installs what is missing, makes the optimised build and runs the server on
# standard input. Everything but the server's own answers goes to standard
# error, so standard output carries the protocol alone.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
zarvik_install_packages
{
  cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVIK_TESTS=OFF -DZARVIK_BENCH=OFF
  cmake --build build/run -j "$(zarvik_jobs)"
} >&2
server=build/run/src/server/zarvik-server
if [ ! -x "$server" ]; then
  echo "no server is built yet" >&2
  exit 1
fi
exec "$server"
