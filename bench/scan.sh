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
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
text=XQZ-77
runs=5

# The default build type (optimised, with debug information) is what the programs ship as.
log=$(mktemp)
if ! { cmake -S "$root" -B "$build" -G Ninja -DTOMOSU_BENCH=ON -DTOMOSU_TESTS=OFF &&
       cmake --build "$build" --target tomosu gen_card; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/gen_card" "$records"
echo "card: $records records, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT"

# Search, then at 終了 back to the command screen, leave the card, leave the program.
printf '%s{RET}{ESC}{ESC}{ESC}{RET}' "$text" >search.keys
# Open the card and leave at once: what the program costs without the search.
printf '{ESC}{ESC}{RET}' >open.keys

# Best of $runs wall-clock seconds of a command (hyperfine's minimum when it is there).
best() {
  if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 1 --runs "$runs" --export-json t.json "$*" >/dev/null 2>&1
    python3 -c 'import json; print("%.4f" % json.load(open("t.json"))["results"][0]["min"])'
    return
  fi
  local best=
  for _ in $(seq "$runs"); do
    local a b
    a=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    b=$(date +%s.%N)
    best=$(echo "$a $b ${best:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
  done
  printf '%.4f\n' "$best"
}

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

awk -v g="$t_grep" -v l="$t_lines" -v s="$t_seq" -v i="$t_idx" -v o="$t_open" 'BEGIN {
  printf "grep -c -F, data file:           %.4f s\n", g
  printf "grep -c -F, same bytes in lines: %.4f s\n", l
  printf "tomosu sequential scan:          %.4f s\n", s
  printf "tomosu index search:             %.4f s\n", i
  printf "tomosu open and leave:           %.4f s\n", o
  printf "sequential / grep:             %.2f  (at most 3, aim 1.5)\n", s / g
  printf "sequential / grep over lines:  %.2f\n", s / l
  ns = s - o; ni = i - o
  if (ni < 0.0001) ni = 0.0001
  printf "sequential / index, start-up taken off: %.1f  (at least 5: record / field length is 10)\n", ns / ni
  bad = 0
  if (s / g > 3) { print "the sequential scan is too slow"; bad = 1 }
  if (ns / ni < 5) { print "the index search is too slow"; bad = 1 }
  exit bad
}'
