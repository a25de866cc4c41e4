#!/usr/bin/env bash
# The workbook benchmark: the address book card of gen_card (Japanese names, readings,
# addresses; RECORDS records, default 100,000) exported to .xlsx by the built tomosu from
# the command line. Against it, in the same directory: Python's openpyxl in its write-only
# mode making the same workbook from the card's UTF-8 CSV export (csv module in, one row a
# record out), the usual way such a workbook is made from a script.
# The peak memory is measured for the card and for one twice its size: it must not grow.
#
#   bench/xlsx.sh [RECORDS]        BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-100000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
# Debian's own interpreter, which has its python3-openpyxl (a python3 first on PATH from
# elsewhere may not).
py=/usr/bin/python3
[ -x "$py" ] && "$py" -c 'import openpyxl' 2>/dev/null ||
  { echo "$(basename "$0"): /usr/bin/python3 with openpyxl is needed (test.sh installs python3-openpyxl)" >&2; exit 1; }
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records" japanese
echo "card: $records records, $(stat -c %s JAPAN.DAT) bytes in JAPAN.DAT"

TOMOSU_CSV_ENCODING=UTF-8 TOMOSU_CSV_HEADER=1 "$build/bin/tomosu" --export JPN jpn.csv 2>/dev/null
cat >peer.py <<'PY'
import csv, sys
from openpyxl import Workbook
book = Workbook(write_only=True)
sheet = book.create_sheet("JPN")
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    for row in csv.reader(f):
        sheet.append(row)
book.save(sys.argv[2])
PY

ours() { "$build/bin/tomosu" --export JPN ours.xlsx 2>/dev/null; }
peer() { "$py" peer.py jpn.csv peer.xlsx; }
ours
peer
# Both hold every record and the header row.
for f in ours.xlsx peer.xlsx; do
  rows=$("$py" -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(sum(z.read(n).count(b"<row ") for n in z.namelist() if n.startswith("xl/worksheets/")))' "$f")
  [ "$rows" = $((records + 1)) ] || { echo "$f has $rows rows" >&2; exit 1; }
done
cat JAPAN.DAT jpn.csv >/dev/null  # in the page cache for both
read -r t_ours t_peer < <(race ours peer)

# Memory stays flat: the library writes each row out as it goes.
m_small=$(max_rss_mb "$build/bin/tomosu" --export JPN ours.xlsx)
"$build/bin/gen_card" $((records * 2)) japanese
m_large=$(max_rss_mb "$build/bin/tomosu" --export JPN ours.xlsx)
echo "peak memory: $m_small MB for $records records, $m_large MB for $((records * 2))"
if awk -v a="$m_small" -v b="$m_large" 'BEGIN { exit !(b > a * 1.25 + 2) }'; then
  echo "memory grows with the card" >&2
  bench_over=1
fi

report "xlsx export" "$t_ours" "openpyxl write-only" "$t_peer" 1
bench_end
