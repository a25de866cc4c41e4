#!/usr/bin/env bash
# The search benchmark: a card of RECORDS records of 100 bytes (default 1,000,000), a
# search that matches nothing, run by the built tomosu headless from a key file, so that
# it goes through the whole data file with the real screen code (progress on row 24,
# keyboard polling). Against it, in the same directory: grep -c -F for the same text over
# the same data file. Then the same search through the index of the card's 10-byte code
# field, which reads a tenth of the bytes.
#
#   bench/scan.sh [RECORDS]        BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
text=XQZ-77
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records"
echo "card: $records records, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT"

# Search, then at 終了 back to the command screen, leave the card, leave the program.
printf '%s{RET}{ESC}{ESC}{ESC}{RET}' "$text" >search.keys
# Open the card and leave at once: what the program costs without the search.
printf '{ESC}{ESC}{RET}' >open.keys

# Each run must end normally with the closing prompt of a search that found nothing.
check() {
  local card=$1
  if ! "$build/bin/tomosu" --keys search.keys --headless "$card" >screen.txt; then
    echo "tomosu did not end normally on card $card" >&2
    cat screen.txt >&2
    exit 1
  fi
}
check SEQ
check IDX
found=$(LC_ALL=C grep -c -F "$text" BENCH.DAT || true)
[ "$found" = 0 ] || { echo "grep found the text: $found" >&2; exit 1; }

# grep reads the data file, which has no line ends, as one line of the whole file, and
# spends most of its time growing its buffer for it; the same bytes cut into lines of one
# record each show what grep's search itself costs.
fold -b -w 100 BENCH.DAT >lines.txt

cat BENCH.DAT lines.txt >/dev/null  # in the page cache for everyone
t_grep=$(LC_ALL=C best grep -c -F "$text" BENCH.DAT)
t_lines=$(LC_ALL=C best grep -c -F "$text" lines.txt)
t_seq=$(best "$build/bin/tomosu" --keys search.keys --headless SEQ)
t_idx=$(best "$build/bin/tomosu" --keys search.keys --headless IDX)
t_open=$(best "$build/bin/tomosu" --keys open.keys --headless SEQ)

report "scan, no match, data file" "$t_seq" "grep -c -F data file" "$t_grep" 3
report "scan, no match, lines" "$t_seq" "grep -c -F lines" "$t_lines" 3
awk -v s="$t_seq" -v i="$t_idx" -v o="$t_open" 'BEGIN {
  ns = s - o; ni = i - o
  if (ni < 0.0001) ni = 0.0001
  printf "sequential / index, start-up taken off: %.1f  (at least 5: record / field length is 10)\n", ns / ni
  exit !(ns / ni >= 5)
}' || { echo "the index search is too slow" >&2; bench_over=1; }
bench_end
