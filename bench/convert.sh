#!/usr/bin/env bash
# The design conversion benchmark: card 4 "UPD" of gen_card, RECORDS records of 100 bytes
# (default 1,000,000), whose 数量 (a number of 10 bytes, the last field) is shortened to 8, converted
# by the built tomosu and tomosovl headless from a key file (the design run, then Y at the
# mapping), with the real screen code and both hand-overs. Against it: a perl loop that
# rebuilds the same records (the number right-aligned in its new length), whose file ours
# must equal. Each run starts from a fresh copy of the card, made outside the timing.
#
#   bench/convert.sh [RECORDS]       BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_build tomosu tomosovl gen_card
bench_workdir
"$build/bin/gen_card" "$records" transfer
echo "card: $records records, $(stat -c %s UPD.DAT) bytes in UPD.DAT"
rm BENCH.DAT
mv UPD.DAT UPD.ORIG
cp TOMOSU.FMR FMR.ORIG

printf '4{F1}{RET}{RET}{↓}{↓}{↓}{↓}{RET}{RET}{DEL}{DEL}8{RET}{RET}{F1}{RET}{RET}{RET}Y{ESC}{RET}' >convert.keys

convert() {
  cp UPD.ORIG UPD.DAT
  cp FMR.ORIG TOMOSU.FMR
  # The copy's writing back to disk is not the conversion's.
  sync UPD.DAT
  cat UPD.DAT >/dev/null
  local a b
  a=$(date +%s.%N)
  "$build/bin/tomosu" --keys convert.keys --headless >screen.txt || { cat screen.txt >&2; exit 1; }
  b=$(date +%s.%N)
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", b - a }'
}
convert >/dev/null
[ "$(stat -c %s UPD.DAT)" = $(( records * 98 )) ] || { echo "the conversion left $(stat -c %s UPD.DAT) bytes" >&2; exit 1; }
[ ! -e UPD.DAT.CNV ] && [ ! -e TOMOSU.CNV ] || { echo "a .CNV file remained" >&2; exit 1; }

need perl
cat >convert.pl <<'PERL'
binmode STDOUT; $/ = \100;
while (defined(my $r = <>)) { my $n = substr($r, 90, 10); $n =~ s/^ +| +$//g; print substr($r, 0, 90), sprintf("%8s", $n); }
PERL
perl convert.pl UPD.ORIG >PERL.DAT
cmp -s UPD.DAT PERL.DAT || { echo "the conversion differs from the perl loop's records" >&2; exit 1; }

t_convert=1e9
for _ in $(seq "$runs"); do
  t=$(convert)
  t_convert=$(awk -v a="$t" -v b="$t_convert" 'BEGIN { print (a < b ? a : b) }')
done
sync
t_perl=$(best perl convert.pl UPD.ORIG)
# Memory stays flat: a few megabytes of buffers whatever the card's size.
if [ -x /usr/bin/time ]; then
  cp UPD.ORIG UPD.DAT
  cp FMR.ORIG TOMOSU.FMR
  m_convert=$(/usr/bin/time -f %M "$build/bin/tomosu" --keys convert.keys --headless 2>&1 >/dev/null | tail -1)
  echo "peak memory: conversion $m_convert KiB"
  [ "$m_convert" -le 32768 ] || { echo "memory grows with the card" >&2; bench_over=1; }
fi

report "design conversion, a number shortened" "$t_convert" "perl loop over the records" "$t_perl" 1
bench_end
