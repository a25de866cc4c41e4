#!/usr/bin/env bash
# The benchmarks of the card table list and the related card lookup, on a card of RECORDS
# records of 100 bytes (default 1,000,000), run by the built tomosu headless from key files
# with the real screen code. The peer, in the same directory, is sqlite3 on a table that
# holds the same records, one row each:
#   - the card table list paged to its end (F4, no constraint, RETURN for every page of 20
#     records): every record read, filtered and written to its row; against selecting the
#     row number and the same first 70 bytes of every row;
#   - the related card lookup from a parent record whose key only the last record but one
#     of the card holds: the whole child data file read and compared; against selecting
#     the rows whose code field holds that key, without an index.
#
#   bench/lookup.sh [RECORDS]   BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need sqlite3
bench_build tomosu gen_card gen_related
bench_workdir
"$build/bin/gen_card" "$records"
key=$(printf 'A%07d' $((records > 1 ? records - 1 : 1)))
"$build/bin/gen_related" "$key"
echo "card: $records records, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT; lookup key $key"

# A run must stop where the keys run out (status 3) with the text on the screen.
expect_screen() {
  local card=$1 keys=$2 text=$3 status
  set +e
  "$build/bin/tomosu" --keys "$keys" --headless "$card" >screen.txt
  status=$?
  set -e
  if [ "$status" != 3 ] || ! grep -qF "$text" screen.txt; then
    echo "tomosu on $card with $keys: status $status, no \"$text\" on the screen" >&2
    cat screen.txt >&2
    exit 1
  fi
}
ends_normally() {
  "$build/bin/tomosu" --keys "$2" --headless "$1" >/dev/null || { echo "tomosu on $1 with $2 did not end normally" >&2; exit 1; }
}

# The list: F4, the constraint's field prompt answered with nothing, then one RETURN per
# page; the page after the last lists nothing and ends the list, the card browser says 終了.
pages=$(( (records + 19) / 20 ))
{
  printf '{F4}{RET}'
  for _ in $(seq "$pages"); do printf '{RET}'; done
} >pages.keys
{ cat pages.keys; printf '{ESC}{ESC}{ESC}{RET}'; } >list.keys
expect_screen SEQ pages.keys '終了'
ends_normally SEQ list.keys

# The lookup: the parent's record shown, F3, the match shown, RETURN on to the end of the
# child file, back to the parent, and out.
printf '{RET}{F3}' >match.keys
printf '{RET}{F3}{RET}{ESC}{ESC}{ESC}{RET}' >related.keys
expect_screen REL match.keys "$key"
ends_normally REL related.keys

# The same records as rows of a table (tabs and line ends never occur in them); the queries
# take bytes, as the card does.
fold -b -w 100 BENCH.DAT >lines.txt
printf '.mode tabs\nCREATE TABLE card(record BLOB);\n.import lines.txt card\n' | sqlite3 card.db
rows=$(sqlite3 card.db 'SELECT count(*) FROM card')
[ "$rows" = "$records" ] || { echo "sqlite3 holds $rows rows, not $records" >&2; exit 1; }
# The queries go through scripts: best may hand its command to hyperfine as one line.
echo "exec sqlite3 card.db 'SELECT rowid, substr(CAST(record AS BLOB), 1, 70) FROM card'" >list.sh
echo "exec sqlite3 card.db \"SELECT rowid FROM card WHERE rtrim(CAST(substr(CAST(record AS BLOB), 31, 10) AS TEXT)) = '$key'\"" >related.sh
[ "$(bash related.sh)" = "$((records > 1 ? records - 1 : 1))" ] || { echo "sqlite3 did not find the key" >&2; exit 1; }

cat BENCH.DAT card.db >/dev/null  # in the page cache for everyone
t_list=$(best "$build/bin/tomosu" --keys list.keys --headless SEQ)
t_sqlite_list=$(best bash list.sh)
t_related=$(best "$build/bin/tomosu" --keys related.keys --headless REL)
t_sqlite_related=$(best bash related.sh)

report "card table list, every page" "$t_list" "sqlite3 select first bytes" "$t_sqlite_list" 3
report "related card lookup, whole child" "$t_related" "sqlite3 select by key" "$t_sqlite_related" 3
bench_end
