#!/usr/bin/env bash
# The label printing benchmark: a card of RECORDS records of 100 bytes (default 1,000,000)
# put out on labels by the bulk output of the extended menu in list mode 7, run by the built
# tomosu headless from a key file (the label format is designed in the label format editor
# first, by keys too). Three labels across: the name, the remark wrapped over two lines, the
# count with a unit. Against it, in the same directory: awk laying out the same labels from
# the records cut into lines.
#
#   bench/labels.sh [RECORDS]      BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records"
echo "card: $records records, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT"
export TOMOSU_PRINTER=labels.prn

# F5 on card 1, list mode 7, the editor: top blank 0, left blank 1, height 5, width 24,
# 10 rows down, 3 across, gaps 1 and 2; items 品名 (line feed 1), 備考 (split 2, stop when
# it runs out, line feed 1), 数量 with the unit 個; F1 saves. Then leave the program.
{
  printf '{F5}7{RET}BENCH{RET}'
  printf '{RET}1{RET}5{RET}24{RET}10{RET}3{RET}1{RET}2{RET}{RET}'
  printf '1{RET}{RET}1{RET}{RET}{RET}{RET}{RET}{RET}'
  printf '4{RET}{RET}1{RET}2{RET}{RET}1{RET}{RET}{RET}'
  printf '5{RET}{RET}{RET}{RET}{RET}{RET}{RET}個{F1}'
  printf '{ESC}{RET}'
} >design.keys
# Open the card, bulk output (extended menu, 1), leave the card and the program.
printf '{RET}{F6}1{RET}{ESC}{ESC}{RET}' >print.keys
printf '{RET}{ESC}{ESC}{RET}' >open.keys

"$build/bin/tomosu" --keys design.keys --headless >screen.txt || { cat screen.txt >&2; exit 1; }
[ -s TOMOSU.SFM ] || { echo "the label format was not saved" >&2; exit 1; }
"$build/bin/tomosu" --keys print.keys --headless >screen.txt || { cat screen.txt >&2; exit 1; }
rows=$(( (records + 2) / 3 ))
lines=$(grep -c $'\r$' labels.prn || true)
[ "$lines" -ge $(( rows * 6 )) ] || { echo "labels.prn holds $lines lines for $rows rows" >&2; exit 1; }

fold -b -w 100 BENCH.DAT >lines.txt
cat >labels.awk <<'EOF'
function cut(s, n) { s = substr(s, 1, n); sub(/ +$/, "", s); return s }
function put(i, text) { row[i] = row[i] sprintf("%-26s", substr(text, 1, 24)) }
{
  k = (NR - 1) % 3
  if (k == 0) for (i = 1; i <= 5; i++) row[i] = " "
  put(1, cut($0, 30)); put(2, cut(substr($0, 51, 40), 24)); put(3, cut(substr($0, 75, 16), 24))
  put(4, ""); put(5, substr($0, 91, 10) " 個")
  if (k == 2) { for (i = 1; i <= 5; i++) printf "%-79s\r\n", row[i]; printf "\r\n" }
}
EOF

# Timed, both print to /dev/null: a hundred megabytes a run need not be kept.
cat BENCH.DAT lines.txt >/dev/null  # in the page cache for everyone
rm -f labels.prn
export TOMOSU_PRINTER=/dev/null
t_print=$(best "$build/bin/tomosu" --keys print.keys --headless)
t_open=$(best "$build/bin/tomosu" --keys open.keys --headless)
t_awk=$(LC_ALL=C best sh -c 'awk -f labels.awk lines.txt >/dev/null')

report "labels, bulk output in mode 7" "$t_print" "awk label layout" "$t_awk" 2
echo "opening and leaving the card alone: $t_open s"
bench_end
