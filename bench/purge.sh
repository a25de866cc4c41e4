#!/usr/bin/env bash
# The purge benchmark: a card of RECORDS records of 100 bytes (default 1,000,000) whose
# every other record is deleted, purged by the built tomosu headless from a key file
# (extended menu, 2) with the real screen code. Against it: cp of the same data file and a
# sync of the copy, since the purge puts its new file on disk before it takes the old one's
# place (a crash must find one or the other whole). Each run starts from a fresh copy of
# the card, made outside the timing.
#
#   bench/purge.sh [RECORDS]       BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records" every-other-deleted
echo "card: $records records, every other deleted, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT"
mv BENCH.DAT BENCH.ORIG

printf '{F6}2{RET}{ESC}{ESC}{RET}' >purge.keys

purge() {
  cp BENCH.ORIG BENCH.DAT
  # The copy's writing back to disk is not the purge's.
  sync BENCH.DAT
  cat BENCH.DAT >/dev/null
  local a b
  a=$(date +%s.%N)
  "$build/bin/tomosu" --keys purge.keys --headless SEQ >screen.txt || { cat screen.txt >&2; exit 1; }
  b=$(date +%s.%N)
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", b - a }'
}
purge >/dev/null
want=$(( records / 2 + records % 2 ))
[ "$(stat -c %s BENCH.DAT)" = $(( want * 100 )) ] || { echo "the purge kept $(stat -c %s BENCH.DAT) bytes" >&2; exit 1; }
[ ! -e HOMURA.TMP ] || { echo "HOMURA.TMP remained" >&2; exit 1; }

t_purge=1e9
for _ in $(seq "$runs"); do
  t=$(purge)
  t_purge=$(awk -v a="$t" -v b="$t_purge" 'BEGIN { print (a < b ? a : b) }')
done
sync
printf 'cp BENCH.ORIG COPY.DAT && sync COPY.DAT\n' >copy.sh
t_cp=$(best sh copy.sh)
# Memory stays flat: a few megabytes of buffers whatever the card's size.
if [ -x /usr/bin/time ]; then
  cp BENCH.ORIG BENCH.DAT
  m_purge=$(/usr/bin/time -f %M "$build/bin/tomosu" --keys purge.keys --headless SEQ 2>&1 >/dev/null | tail -1)
  echo "peak memory: purge $m_purge KiB"
  [ "$m_purge" -le 32768 ] || { echo "memory grows with the card" >&2; bench_over=1; }
fi

report "purge, every other record deleted" "$t_purge" "cp + sync of the data file" "$t_cp" 2
bench_end
