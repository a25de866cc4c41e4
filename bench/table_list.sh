#!/usr/bin/env bash
# The card table list benchmark: a card of RECORDS records of 100 bytes (default 1,000,000),
# listed as a table page by page to its end by the built tomosu, headless from a key file
# (F4, no constraint, RETURN for every page of 20 records), so that every record is read,
# filtered and written to its row with the real screen code. Against it, in the same
# directory: sqlite3 selecting the record number and the same first 70 bytes of every row
# of a table that holds the same records.
#
#   bench/table_list.sh [RECORDS]   BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
command -v sqlite3 >/dev/null || { echo "table_list.sh: sqlite3 is needed as the peer" >&2; exit 1; }
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records"
echo "card: $records records, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT"

# The list: F4, the constraint's field prompt answered with nothing, then one RETURN per
# page; the page after the last lists nothing and ends the list, the card browser says 終了.
pages=$(( (records + 19) / 20 ))
{
  printf '{F4}{RET}'
  for _ in $(seq "$pages"); do printf '{RET}'; done
} >pages.keys
{ cat pages.keys; printf '{ESC}{ESC}{ESC}{RET}'; } >list.keys

# The keys of pages.keys run out at the 終了 of the card browser: every page was listed.
set +e
"$build/bin/tomosu" --keys pages.keys --headless SEQ >screen.txt
status=$?
set -e
if [ "$status" != 3 ] || ! grep -q '終了' screen.txt; then
  echo "the list did not reach the end of the card (status $status)" >&2
  cat screen.txt >&2
  exit 1
fi
"$build/bin/tomosu" --keys list.keys --headless SEQ >/dev/null || { echo "tomosu did not end normally" >&2; exit 1; }

# The same records as rows of a table (tabs and line ends never occur in them).
fold -b -w 100 BENCH.DAT >lines.txt
printf '.mode tabs\nCREATE TABLE card(record BLOB);\n.import lines.txt card\n' | sqlite3 card.db
rows=$(sqlite3 card.db 'SELECT count(*) FROM card')
[ "$rows" = "$records" ] || { echo "sqlite3 holds $rows rows, not $records" >&2; exit 1; }

# The query goes through a script: best may hand its command to hyperfine as one line.
echo "exec sqlite3 card.db 'SELECT rowid, substr(record, 1, 70) FROM card'" >peer.sh
cat BENCH.DAT card.db >/dev/null  # in the page cache for everyone
t_list=$(best "$build/bin/tomosu" --keys list.keys --headless SEQ)
t_sqlite=$(best bash peer.sh)

report "card table list, every page" "$t_list" "sqlite3 select first bytes" "$t_sqlite" 3
bench_end
