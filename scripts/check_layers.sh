#!/usr/bin/env bash
# Fails when a file under src/<a>/ includes "<b>/..." for a subsystem <b>
# that comes after <a> in the layer order, so dependencies only point down.
# Usage: check_layers.sh SRC_DIR SUBSYSTEM... (the subsystems in layer order)
set -euo pipefail
src=$1
shift
layers=("$@")
status=0
for ((i = 0; i < ${#layers[@]}; ++i)); do
  dir="$src/${layers[i]}"
  [ -d "$dir" ] || continue
  for ((j = i + 1; j < ${#layers[@]}; ++j)); do
    # -r follows subfolders; both quote forms of #include count.
    if hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]${layers[j]}/" \
      --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.y' \
      --include='*.l' --include='*.inc' "$dir"); then
      while IFS= read -r hit; do
        echo "layer order: ${layers[i]} must not include ${layers[j]}: ${hit#"$src"/}"
      done <<<"$hits"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "layer order kept: ${layers[*]}"
exit $status
