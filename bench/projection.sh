#!/usr/bin/env bash
# The projection benchmark: card 1 of RECORDS records of 100 bytes (default 1,000,000)
# projected with its 30-byte 品名 as the sort key into card 3 (another layout, erased first),
# by the built tomosu headless from a key file, with the real screen code (the sort's
# counters, the copy's progress on row 24). Against it, in the same directory: GNU sort of
# the same records as text lines on the same key column. Also prints the peak memory of our
# run beside the size of the data file: the sort holds a fixed budget, not the card.
#
#   bench/projection.sh [RECORDS]      BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records" transfer
echo "card: $records records, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT"

# F3: source 1, target 3, erase it (so every run starts empty), no constraint, sort key 1,
# ascending; back in the main menu, end.
printf '{F3}1{RET}3{RET}y{RET}1{RET}0{RET}{ESC}{RET}' >project.keys
if ! /usr/bin/time -f %M -o rss.txt "$build/bin/tomosu" --keys project.keys --headless >screen.txt; then
  echo "tomosu did not end normally" >&2
  cat screen.txt >&2
  exit 1
fi
# Every record copied, in the order of the key column that sort gives.
[ "$(stat -c %s COPY.DAT)" = $((records * 60)) ] || { echo "COPY.DAT has the wrong size" >&2; exit 1; }
fold -b -w 100 BENCH.DAT >lines.txt
LC_ALL=C sort -t $'\t' -k1.1,1.30 lines.txt -o sorted.txt
if ! cmp -s <(fold -b -w 60 COPY.DAT | cut -b 1-30) <(cut -b 1-30 sorted.txt); then
  echo "the projection's order differs from sort's" >&2
  exit 1
fi
echo "peak memory of the projection: $(( $(cat rss.txt) / 1024 )) MiB, data file $(( $(stat -c %s BENCH.DAT) / 1048576 )) MiB"

cat BENCH.DAT lines.txt >/dev/null  # in the page cache for everyone
t_sort=$(LC_ALL=C best sort -t $'\t' -k1.1,1.30 lines.txt -o sorted.txt)
t_ours=$(best "$build/bin/tomosu" --keys project.keys --headless)
report "projection, sort key 30 bytes" "$t_ours" "GNU sort -k of the lines" "$t_sort" 3
bench_end
