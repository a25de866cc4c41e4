#!/usr/bin/env bash
# Runs every benchmark of this folder and prints their results as one table: case, our
# figure, the peer and its figure, the ratio and its limit (seconds, unless the case names
# another unit). Exit status 1 when a ratio is over its limit or a benchmark failed.
#
#   bench/run.sh [SCRIPT...]       (default: every bench/*.sh but this one, lib.sh and
#                                   scale.sh, which takes some twenty minutes and 30 GB of disk)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=("$@")
if [ ${#scripts[@]} -eq 0 ]; then
  for s in "$here"/*.sh; do
    case $(basename "$s") in run.sh|lib.sh|scale.sh) ;; *) scripts+=("$s") ;; esac
  done
fi
status=0
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for s in "${scripts[@]}"; do
  echo "== $(basename "$s")" >&2
  # The script's own status counts, not whether it printed anything but result lines.
  bash "$s" | tee -a "$results" | { grep -v '^BENCH' >&2 || true; }
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done

# Cells on the screen: a character of three or four UTF-8 bytes (kana, kanji) takes two.
cells() {
  local s=$1 bytes continuation wide
  bytes=$(printf '%s' "$s" | LC_ALL=C wc -c)
  continuation=$(printf '%s' "$s" | LC_ALL=C tr -cd '\200-\277' | LC_ALL=C wc -c)
  wide=$(printf '%s' "$s" | LC_ALL=C tr -cd '\340-\367' | LC_ALL=C wc -c)
  echo $((bytes - continuation + wide))
}
pad() { printf '%s%*s' "$1" $(($2 - $(cells "$1"))) ''; }

width=4 peerWidth=4
while IFS=$'\t' read -r _ name _ peer _; do
  w=$(cells "$name"); [ "$w" -gt "$width" ] && width=$w
  w=$(cells "$peer"); [ "$w" -gt "$peerWidth" ] && peerWidth=$w
done < <(grep '^BENCH' "$results")
echo
printf '%s  %9s  %s  %9s  %6s  %5s\n' "$(pad case "$width")" ours "$(pad peer "$peerWidth")" peer ratio limit
grep '^BENCH' "$results" | while IFS=$'\t' read -r _ name ours peer theirs ratio limit; do
  mark=
  awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }' && mark='  over'
  printf '%s  %9s  %s  %9s  %6s  %5s%s\n' "$(pad "$name" "$width")" "$ours" "$(pad "$peer" "$peerWidth")" "$theirs" \
    "$ratio" "$limit" "$mark"
done
exit $status
