#!/usr/bin/env bash
# Fails when a file under src/<a>/ includes "<b>/..." for a subsystem <b>
# that comes after <a> in the layer order, so dependencies only point down;
# and when <a> belongs to a tower and <b> belongs to no tower of <a>'s, so
# the towers stay apart until a subsystem outside them joins them.
# Usage: check_layers.sh SRC_DIR SUBSYSTEM... [--tower MEMBER...]...
#   SUBSYSTEM...: the subsystems in layer order;
#   each --tower: the subsystems of one tower (a subsystem may stand in
#   several, as the common ground under them).
set -euo pipefail
src=$1
shift
layers=()
while [ $# -gt 0 ] && [ "$1" != --tower ]; do
  layers+=("$1")
  shift
done
# towers[k] holds the members of tower k, each enclosed in spaces.
towers=()
while [ $# -gt 0 ]; do
  shift # --tower
  members=" "
  while [ $# -gt 0 ] && [ "$1" != --tower ]; do
    members+="$1 "
    shift
  done
  towers+=("$members")
done

# The includes of src/$1/ of headers of the subsystem $2, as grep prints them.
includes_of() {
  # -r follows subfolders; both quote forms of #include count.
  grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$2/" \
    --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.y' \
    --include='*.l' --include='*.inc' "$src/$1"
}

# Whether $1 stands in a tower: then it may use only what shares one with it.
in_tower() {
  local t
  for t in "${towers[@]}"; do
    [[ $t == *" $1 "* ]] && return 0
  done
  return 1
}

share_tower() {
  local t
  for t in "${towers[@]}"; do
    [[ $t == *" $1 "* && $t == *" $2 "* ]] && return 0
  done
  return 1
}

status=0
for ((i = 0; i < ${#layers[@]}; ++i)); do
  a=${layers[i]}
  [ -d "$src/$a" ] || continue
  for ((j = 0; j < ${#layers[@]}; ++j)); do
    b=${layers[j]}
    rule=""
    if ((j > i)); then
      rule="layer order: $a must not include $b"
    elif in_tower "$a" && ! share_tower "$a" "$b"; then
      rule="towers: $a must not include $b (no tower holds both)"
    fi
    [ -n "$rule" ] || continue
    if hits=$(includes_of "$a" "$b"); then
      while IFS= read -r hit; do
        echo "$rule: ${hit#"$src"/}"
      done <<<"$hits"
      status=1
    fi
  done
done
if [ $status -eq 0 ]; then
  echo "layer order kept: ${layers[*]}"
  for t in "${towers[@]}"; do
    echo "tower kept:${t% }"
  done
fi
exit $status
