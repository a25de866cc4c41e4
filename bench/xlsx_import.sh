#!/usr/bin/env bash
# The workbook import: the address book card of gen_card (Japanese names, readings,
# addresses; RECORDS records, default 1,000,000) exported to .xlsx by the built tomosu, and
# the same rows in a workbook with a table of shared strings, as Excel and LibreOffice
# write them; each imported back over the card's records by tomosu from the command line.
# Against it, in the same directory: Python's openpyxl in its read-only mode reading every
# row of the same workbook (values only, nothing stored), the usual way a script reads a
# large workbook. The peak memory is measured for the card and for one twice its size: it
# must not grow.
#
#   bench/xlsx_import.sh [RECORDS]  BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# The peer takes the better part of a minute a run at a million rows.
runs=${RUNS:-3}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
py=/usr/bin/python3
[ -x "$py" ] && "$py" -c 'import openpyxl' 2>/dev/null ||
  { echo "$(basename "$0"): /usr/bin/python3 with openpyxl is needed (test.sh installs python3-openpyxl)" >&2; exit 1; }
bench_build tomosu gen_card
bench_workdir

cat >shared.py <<'PY'
# The rows of a UTF-8 CSV file (titles first) as a workbook whose texts are shared strings.
import csv, sys, zipfile
from xml.sax.saxutils import escape
M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/package/2006/relationships"
strings, index, rows = [], {}, []
def col(k):
    name = ""
    k += 1
    while k:
        k, r = divmod(k - 1, 26)
        name = chr(65 + r) + name
    return name
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    for n, row in enumerate(csv.reader(f), 1):
        cells = []
        for k, v in enumerate(row):
            if v == "":
                continue
            if n > 1 and v.strip().lstrip("-").isdigit():
                cells.append('<c r="%s%d"><v>%s</v></c>' % (col(k), n, v.strip()))
                continue
            if v not in index:
                index[v] = len(strings)
                strings.append(v)
            cells.append('<c r="%s%d" t="s"><v>%d</v></c>' % (col(k), n, index[v]))
        rows.append('<row r="%d">%s</row>' % (n, "".join(cells)))
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    T = "application/vnd.openxmlformats-officedocument.spreadsheetml."
    z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
               '<Default Extension="xml" ContentType="application/xml"/>'
               '<Override PartName="/xl/workbook.xml" ContentType="%ssheet.main+xml"/>'
               '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%sworksheet+xml"/>'
               '<Override PartName="/xl/sharedStrings.xml" ContentType="%ssharedStrings+xml"/></Types>' % (T, T, T))
    z.writestr("_rels/.rels", '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (P, R))
    z.writestr("xl/workbook.xml", '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="%s" sheetId="1" r:id="rId1"/></sheets></workbook>' % (M, R, sys.argv[3]))
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (P, R, R))
    z.writestr("xl/sharedStrings.xml", '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (M, len(strings), len(strings), "".join('<si><t xml:space="preserve">%s</t></si>' % escape(s) for s in strings)))
    z.writestr("xl/worksheets/sheet1.xml", '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (M, "".join(rows)))
PY
cat >peer.py <<'PY'
import sys
from openpyxl import load_workbook
book = load_workbook(sys.argv[1], read_only=True)
n = sum(1 for _ in book.worksheets[0].iter_rows(values_only=True))
print(n)
PY

make_books() {
  "$build/bin/gen_card" "$1" japanese
  cp JAPAN.DAT JAPAN.ORIG
  "$build/bin/tomosu" --export JPN inline.xlsx 2>/dev/null
  TOMOSU_CSV_ENCODING=UTF-8 TOMOSU_CSV_HEADER=1 "$build/bin/tomosu" --export JPN jpn.csv 2>/dev/null
  "$py" shared.py jpn.csv shared.xlsx JPN
}
make_books "$records"
echo "card: $records records, $(stat -c %s JAPAN.DAT) bytes in JAPAN.DAT;" \
     "workbooks of $(stat -c %s inline.xlsx) and $(stat -c %s shared.xlsx) bytes"

# Both workbooks give the card's records back, and the peer reads every row.
for book in inline.xlsx shared.xlsx; do
  "$build/bin/tomosu" --import JPN "$book" --replace 2>/dev/null
  cmp -s JAPAN.DAT JAPAN.ORIG || { echo "the import of $book did not give back the records" >&2; exit 1; }
  rows=$("$py" peer.py "$book")
  [ "$rows" = $((records + 1)) ] || { echo "openpyxl read $rows rows of $book" >&2; exit 1; }
done

ours_inline() { "$build/bin/tomosu" --import JPN inline.xlsx --replace 2>/dev/null; }
peer_inline() { "$py" peer.py inline.xlsx; }
ours_shared() { "$build/bin/tomosu" --import JPN shared.xlsx --replace 2>/dev/null; }
peer_shared() { "$py" peer.py shared.xlsx; }
cat JAPAN.DAT inline.xlsx shared.xlsx >/dev/null  # in the page cache for both
read -r t_inline t_peer_inline t_shared t_peer_shared < <(race ours_inline peer_inline ours_shared peer_shared)

# Memory stays flat: rows are read as the sheet is unpacked, shared strings go to scratch
# files.
m_inline=$(max_rss_mb "$build/bin/tomosu" --import JPN inline.xlsx --replace)
m_shared=$(max_rss_mb "$build/bin/tomosu" --import JPN shared.xlsx --replace)
make_books $((records * 2))
m_inline2=$(max_rss_mb "$build/bin/tomosu" --import JPN inline.xlsx --replace)
m_shared2=$(max_rss_mb "$build/bin/tomosu" --import JPN shared.xlsx --replace)
echo "peak memory: $m_inline / $m_shared MB (inline / shared strings) for $records records," \
     "$m_inline2 / $m_shared2 MB for $((records * 2))"
for pair in "$m_inline $m_inline2" "$m_shared $m_shared2"; do
  read -r a b <<<"$pair"
  if awk -v a="$a" -v b="$b" 'BEGIN { exit !(b > a * 1.25 + 2) }'; then
    echo "memory grows with the card" >&2
    bench_over=1
  fi
done

report "xlsx import, inline strings" "$t_inline" "openpyxl read-only, rows" "$t_peer_inline" 1
report "xlsx import, shared strings" "$t_shared" "openpyxl read-only, rows" "$t_peer_shared" 1
report "peak memory MB, xlsx import 2x card" "$m_shared2" "the same, the card" "$m_shared" 1.25
bench_end
