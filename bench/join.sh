#!/usr/bin/env bash
# The join benchmark: card 4 (RECORDS records of 100 bytes, default 1,000,000, the records
# of card 1 in another order with other 数量) joined into card 1 on the unique 10-byte コード,
# by the built tomosu headless from a key file, with the real screen code (progress on
# row 24). Against it, in the same directory: sqlite3 updating a table of card 1's records
# from a table of card 4's by the key (UPDATE ... FROM, with an index on the key), in a
# transaction rolled back so that every run does the same work. Also prints the peak memory
# of our run beside the size of the data files: the sorts of the keys hold a fixed budget.
#
#   bench/join.sh [RECORDS]      BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need sqlite3
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records" transfer
echo "cards: $records records each, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT and UPD.DAT"

# The same records as tab-separated rows for sqlite3, its tables and the index on the key.
columns() { fold -b -w 100 "$1" | LC_ALL=C awk '{
  printf "%s\t%s\t%s\t%s\t%s\n", substr($0, 1, 30), substr($0, 31, 10), substr($0, 41, 10), substr($0, 51, 40), substr($0, 91, 10) }'; }
columns BENCH.DAT >bench.tsv
columns UPD.DAT >upd.tsv
sqlite3 bench.db <<'SQL'
CREATE TABLE bench(name TEXT, code TEXT, kind TEXT, note TEXT, count TEXT);
CREATE TABLE upd(name TEXT, code TEXT, kind TEXT, note TEXT, count TEXT);
.mode tabs
.import bench.tsv bench
.import upd.tsv upd
CREATE INDEX upd_code ON upd(code);
SQL
update='BEGIN; UPDATE bench SET name = upd.name, kind = upd.kind, note = upd.note, count = upd.count
        FROM upd WHERE upd.code = bench.code; ROLLBACK;'

# F4: source 4, target 1, keys コード (2) on both sides, unmatched records not appended;
# back in the main menu, end.
printf '{F4}4{RET}1{RET}2{RET}2{RET}{RET}{ESC}{RET}' >join.keys
if ! /usr/bin/time -f %M -o rss.txt "$build/bin/tomosu" --keys join.keys --headless >screen.txt; then
  echo "tomosu did not end normally" >&2
  cat screen.txt >&2
  exit 1
fi
# Every record of card 1 took the 数量 of its update: record k (from 0) has (records - k) mod 10000.
if ! fold -b -w 100 BENCH.DAT | LC_ALL=C awk -v n="$records" \
    '{ if (substr($0, 91, 10) + 0 != (n - NR + 1) % 10000) { print "record " NR " not joined"; exit 1 } }' >&2; then
  exit 1
fi
echo "peak memory of the join: $(( $(cat rss.txt) / 1024 )) MiB, data files $(( 2 * $(stat -c %s BENCH.DAT) / 1048576 )) MiB"

cat BENCH.DAT UPD.DAT bench.db >/dev/null  # in the page cache for everyone
t_sql=$(best sqlite3 bench.db "$update")
t_ours=$(best "$build/bin/tomosu" --keys join.keys --headless)
report "join, unique 10-byte key" "$t_ours" "sqlite3 UPDATE FROM, index" "$t_sql" 3
bench_end
