#!/usr/bin/env bash
# The CSV benchmarks: a card of RECORDS records of 100 bytes (default 1,000,000), exported
# to CSV and imported back (over the card's records, with Y) by the built tomosu headless
# from a key file, so with the real screen code (the count on row 24, the record shown,
# the look for ESC). Against them, in the same directory: sqlite3 writing the same rows as
# CSV (.mode csv, .once) from a table, and sqlite3 .import of the same file into a table.
# The peak memory of each of ours is printed too: it must not grow with the card.
#
#   bench/csv.sh [RECORDS]         BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need sqlite3
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records"
echo "card: $records records, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT"

# Card SEQ, F2 and the default name CTBL1.CSV; then leave the card and the program.
printf '{F2}{RET}{ESC}{ESC}{RET}' >export.keys
# Card SEQ, F3, Y, the default name; the same.
printf '{F3}y{RET}{ESC}{ESC}{RET}' >import.keys

run() {
  if ! "$build/bin/tomosu" --keys "$1" --headless SEQ >screen.txt; then
    echo "tomosu did not end normally with $1" >&2
    cat screen.txt >&2
    exit 1
  fi
}
run export.keys
lines=$(wc -l <CTBL1.CSV)
[ "$lines" = "$records" ] || { echo "the export wrote $lines lines" >&2; exit 1; }
cp BENCH.DAT BENCH.ORIG
run import.keys
cmp -s BENCH.DAT BENCH.ORIG || { echo "the import did not give back the records" >&2; exit 1; }

# The peer's table holds the same rows, read from our file.
cols='name, code, kind, note, count'
sqlite3 rows.db "create table t($cols)" ".import --csv CTBL1.CSV t"
printf 'rm -f in.db\nsqlite3 in.db "create table t(%s)" ".import --csv CTBL1.CSV t"\n' "$cols" >peer-import.sh
sqlite3 rows.db ".mode csv" ".once peer.csv" "select * from t"
[ "$(wc -l <peer.csv)" = "$records" ] || { echo "sqlite3 wrote another number of rows" >&2; exit 1; }

cat BENCH.DAT CTBL1.CSV rows.db >/dev/null  # in the page cache for everyone
t_export=$(best "$build/bin/tomosu" --keys export.keys --headless SEQ)
t_sqlite_export=$(best sqlite3 rows.db ".mode csv" ".once peer.csv" "select * from t")
t_import=$(best "$build/bin/tomosu" --keys import.keys --headless SEQ)
t_sqlite_import=$(best bash peer-import.sh)

# Memory stays flat: a few megabytes of buffers whatever the card's size (a whole-file
# buffer would take the 100 MB of the card).
peak() { /usr/bin/time -f %M "$build/bin/tomosu" --keys "$1" --headless SEQ 2>&1 >/dev/null | tail -1; }
if [ -x /usr/bin/time ]; then
  m_export=$(peak export.keys)
  m_import=$(peak import.keys)
  echo "peak memory: export $m_export KiB, import $m_import KiB"
  if [ "$m_export" -gt 32768 ] || [ "$m_import" -gt 32768 ]; then
    echo "memory grows with the card" >&2
    bench_over=1
  fi
fi

report "CSV export" "$t_export" "sqlite3 .mode csv .once" "$t_sqlite_export" 2
report "CSV import (Y)" "$t_import" "sqlite3 .import --csv" "$t_sqlite_import" 2
bench_end
