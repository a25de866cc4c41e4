#!/usr/bin/env bash
# Prints which folder of src/ includes which, one line per pair with the number of include
# lines, and fails when a folder includes one of a higher layer (which also rules out a cycle).
# The layers, bottom first: a folder may include itself and the folders before it.
#   platform   the stand-in for the machine: terminal, keyboard, files, printer, Shift-JIS
#   types      plain types everyone uses: card definition, environment values, Ui
#   toolkit    screen primitives, keys, line editor, prompts, help
#   errors     the run-time error handler
#   store      the card data store and the file formats: data, side and index files, the
#              scan, the catalogue, the environment table, label formats, CSV lines
#   entry output browser transfer catalogue settings designer
#              the screens and operations of the subsystems; catalogue (start-up and the
#              main menu) holds the main program's whole state
#   programs   the two programs
# Usage: tools/folder-graph.sh [src-dir]
set -euo pipefail
src=${1:-"$(dirname "${BASH_SOURCE[0]}")/../src"}
layers=(platform types toolkit errors store entry output browser transfer catalogue
        settings designer programs)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
# "folder included-folder" for every include of a header under src/.
pairs=$(cd "$src" && grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' \
          --include='*.h' --include='*.cpp' . |
        sed -E 's|^\./([^/]+)/[^:]*:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)/.*|\1 \2|' |
        sort | uniq -c)
while read -r count from to; do
  [ "$from" = "$to" ] && continue
  mark=""
  if [ -z "${rank[$from]+x}" ]; then
    mark="  <- $from is not in the layer list"; status=1
  elif [ -z "${rank[$to]+x}" ]; then
    mark="  <- $to is not in the layer list"; status=1
  elif [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
    mark="  <- upward include"; status=1
  fi
  printf '%-10s -> %-10s %4d%s\n' "$from" "$to" "$count" "$mark"
done <<< "$pairs"
if [ $status -ne 0 ]; then
  echo "folder-graph: includes against the layer order (see the list at the top of $0)" >&2
fi
exit $status
