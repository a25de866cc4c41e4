#!/usr/bin/env bash
# The index search: the built tomosu, headless from a key file, searches the parts card
# through the index of its 10-byte code field, for the code of the last record (a hit at
# the very end of the index) and for a text that no code holds. Against it, run in turns:
# a read() + memmem() loop over the same index file.
#
#   bench/index.sh [RECORDS...]    (default 1000000 10000000)   BUILD=dir, RUNS=n
set -euo pipefail

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_build tomosu gen_card memmem_loop
bench_workdir

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 10000000)
for records in "${sizes[@]}"; do
  label=$(awk -v n="$records" 'BEGIN { if (n >= 1000000) printf "%dM", n / 1000000; else printf "%d", n }')
  rm -f ./*.DAT ./*.INX
  "$build/bin/gen_card" "$records"
  echo "index: $records entries, $(stat -c %s IX2X2.INX) bytes in IX2X2.INX"
  last=$(printf 'A%07d' "$records")
  for text in "$last" XQZ-77; do
    # The hit is shown and left with ESC; no hit ends with 終了: the same keys either way.
    printf '%s{RET}{ESC}{ESC}{ESC}{RET}' "$text" >search.keys
    "$build/bin/tomosu" --keys search.keys --headless IDX >screen.txt || { cat screen.txt >&2; exit 1; }
    # What the search stops at: the keys run out there and the screen is printed.
    printf '%s{RET}' "$text" >check.keys
    "$build/bin/tomosu" --keys check.keys --headless IDX >screen.txt || true
    if [ "$text" = "$last" ]; then
      what="hit at the end"
      grep -q "$last" screen.txt || { echo "the index search did not show $last" >&2; cat screen.txt >&2; exit 1; }
    else
      what="no hit"
      grep -q '終了' screen.txt || { echo "the index search did not end with 終了" >&2; cat screen.txt >&2; exit 1; }
    fi
    ours() { "$build/bin/tomosu" --keys search.keys --headless IDX; }
    memmem_index() { "$build/bin/memmem_loop" "$text" IX2X2.INX; }
    read -r t_ours t_memmem <<<"$(race ours memmem_index)"
    report "index search $label, $what" "$t_ours" "read+memmem loop, index" "$t_memmem" 1.2
  done
done
bench_end
