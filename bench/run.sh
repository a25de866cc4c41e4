#!/usr/bin/env bash
# Runs every benchmark of this folder and prints their results as one table: case, our
# seconds, the peer and its seconds, the ratio and its limit. Exit status 1 when a ratio is
# over its limit or a benchmark failed.
#
#   bench/run.sh [SCRIPT...]       (default: every bench/*.sh but this one and lib.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=("$@")
if [ ${#scripts[@]} -eq 0 ]; then
  for s in "$here"/*.sh; do
    case $(basename "$s") in run.sh|lib.sh) ;; *) scripts+=("$s") ;; esac
  done
fi
status=0
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for s in "${scripts[@]}"; do
  echo "== $(basename "$s")" >&2
  bash "$s" | tee -a "$results" | grep -v '^BENCH' >&2 || status=1
done
printf '\n%-44s %9s  %-28s %9s %7s %6s\n' case ours peer peer ratio limit
grep '^BENCH' "$results" | while IFS=$'\t' read -r _ name ours peer theirs ratio limit; do
  printf '%-44s %8ss  %-28s %8ss %7s %6s\n' "$name" "$ours" "$peer" "$theirs" "$ratio" "$limit"
done
exit $status
