#!/usr/bin/env bash
# The PDF printing benchmark: an address book of RECORDS records (default 100,000) put out
# on labels by the bulk output of the extended menu in list mode 7 with TOMOSU_PRINTER
# naming a .pdf file, run by the built tomosu headless from a key file (the label format
# designed in the label format editor first, by keys too): three across, the address
# wrapped over two lines, the name with 様, the telephone number. Against it, in the same
# run: paps laying out the same printout (the Shift-JIS bytes of the same run to a plain
# file) in the same font as PostScript, not even PDF (ps2pdf after it takes minutes). And
# the peak memory of the print, against the same print of a tenth of the records.
#
#   bench/pdf.sh [RECORDS]      BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-100000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need paps
need pdfinfo
need /usr/bin/time
bench_build tomosu gen_card

# Card 5 (JPN): the list-format menu on its slot, mode 7, the editor: top blank 0, left
# blank 1, height 5, width 24, 10 rows down, 3 across, gaps 1 and 2; items 住所 (line feed
# 1, split 2, stop when it runs out), 氏名 (indent 4, line feed 1, mask 12, unit 様), 電話
# (indent 4); F1 saves. Then leave the program.
design_keys() {
  printf '{↓}{↓}{↓}{↓}{F5}7{RET}JPN{RET}'
  printf '{RET}1{RET}5{RET}24{RET}10{RET}3{RET}1{RET}2{RET}{RET}'
  printf '3{RET}{RET}1{RET}2{RET}{RET}1{RET}{RET}{RET}'
  printf '1{RET}4{RET}1{RET}{RET}{RET}{RET}12{RET}様{RET}'
  printf '4{RET}4{RET}{RET}{RET}{RET}{RET}{RET}{F1}{ESC}{RET}'
}

# A card of n records with the label format, in the folder named.
make_card() {
  mkdir -p "$2"
  (cd "$2" && "$build/bin/gen_card" "$1" japanese >/dev/null && design_keys >design.keys &&
   "$build/bin/tomosu" --keys design.keys --headless >screen.txt && [ -s TOMOSU.SFM ]) ||
    { echo "the label format was not saved" >&2; exit 1; }
  # Open the card (the slot stays where the editor left it), bulk output, leave.
  printf '{RET}{F6}1{RET}{ESC}{ESC}{RET}' >"$2/print.keys"
}

bench_workdir
make_card "$records" big
make_card $((records / 10)) small
cd big
echo "card: $records records, $(stat -c %s JAPAN.DAT) bytes in JAPAN.DAT"

TOMOSU_PRINTER=labels.prn "$build/bin/tomosu" --keys print.keys --headless >screen.txt
rows=$(( (records + 2) / 3 ))
lines=$(grep -c $'\r$' labels.prn || true)
[ "$lines" -ge $(( rows * 6 )) ] || { echo "labels.prn holds $lines lines for $rows rows" >&2; exit 1; }
tr -d '\r' <labels.prn >labels.txt
TOMOSU_PRINTER=labels.pdf "$build/bin/tomosu" --keys print.keys --headless >screen.txt
pages=$(pdfinfo labels.pdf | awk '/^Pages:/ { print $2 }')
[ "$pages" -ge $(( rows / 10 )) ] || { echo "labels.pdf has $pages pages for $rows rows" >&2; exit 1; }
echo "labels.pdf: $pages pages, $(stat -c %s labels.pdf) bytes"

ours() { TOMOSU_PRINTER=labels.pdf "$build/bin/tomosu" --keys print.keys --headless; }
peer() { paps --encoding=CP932 --font='IPAGothic 12' --lpi=6 --paper=a4 labels.txt >labels.ps; }
read -r t_ours t_peer < <(race ours peer)
report "labels to PDF, bulk output in mode 7" "$t_ours" "paps, the same printout to PS" "$t_peer" 1.0

rss_big=$(TOMOSU_PRINTER=labels.pdf max_rss_mb "$build/bin/tomosu" --keys print.keys --headless)
cd ../small
rss_small=$(TOMOSU_PRINTER=labels.pdf max_rss_mb "$build/bin/tomosu" --keys print.keys --headless)
report "peak memory MB, labels to PDF" "$rss_big" "the same, a tenth of the card" "$rss_small" 1.2
bench_end
