#!/usr/bin/env bash
# The JSON Lines benchmarks: a card of RECORDS records of 100 bytes (default 1,000,000)
# exported by the built tomosu as a script runs it (tomosu --export SEQ - --format jsonl,
# standard output into a file), against sqlite3 -json writing the same rows from a table
# into a file; and those lines imported back over the card's records (--replace), against
# sqlite3 reading the same lines into a table and taking each field out of them with
# json_extract. The peak memory of ours is printed too: it must not grow with the card.
#
#   bench/jsonl.sh [RECORDS]       BUILD=dir to build elsewhere than build-bench
set -euo pipefail

records=${1:-1000000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need sqlite3
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records"
echo "card: $records records, $(stat -c %s BENCH.DAT) bytes in BENCH.DAT"

tomosu() { "$build/bin/tomosu" "$@"; }
tomosu --export SEQ - --format jsonl >out.jsonl 2>/dev/null
[ "$(wc -l <out.jsonl)" = "$records" ] || { echo "the export wrote $(wc -l <out.jsonl) lines" >&2; exit 1; }

# The peer's table holds the same rows, numbers as integers, read from our CSV export.
tomosu --export SEQ - --encoding utf-8 --trim >rows.csv 2>/dev/null
sqlite3 rows.db "create table t(品名, コード, 分類, 備考, 数量 integer)" ".import --csv rows.csv t"
sqlite3 -json rows.db "select * from t" >peer.json
[ "$(wc -l <peer.json)" = "$records" ] || { echo "sqlite3 wrote another number of rows" >&2; exit 1; }

cp BENCH.DAT BENCH.ORIG
tomosu --import SEQ out.jsonl --replace 2>/dev/null
cmp -s BENCH.DAT BENCH.ORIG || { echo "the import did not give back the records" >&2; exit 1; }
fields=""
for f in 品名 コード 分類 備考 数量; do fields+="${fields:+, }json_extract(l, '\$.$f') as $f"; done
peer_import_sql=("create table raw(l text)" ".mode ascii" '.separator "\037" "\n"' ".import out.jsonl raw"
                 "create table t as select $fields from raw")
rm -f in.db
sqlite3 in.db "${peer_import_sql[@]}"
[ "$(sqlite3 in.db "select count(*) from t where typeof(数量) = 'integer'")" = "$records" ] ||
  { echo "sqlite3 read another number of rows" >&2; exit 1; }

ours_export() { "$build/bin/tomosu" --export SEQ - --format jsonl >out.jsonl; }
peer_export() { sqlite3 -json rows.db "select * from t" >peer.json; }
ours_import() { "$build/bin/tomosu" --import SEQ out.jsonl --replace; }
peer_import() { rm -f in.db && sqlite3 in.db "${peer_import_sql[@]}"; }
read -r t_export t_peer_export t_import t_peer_import < <(race ours_export peer_export ours_import peer_import)

# Memory stays flat: the buffers of the export, whatever the card's size.
if [ -x /usr/bin/time ]; then
  m_export=$(/usr/bin/time -f %M "$build/bin/tomosu" --export SEQ out.jsonl 2>&1 >/dev/null | tail -1)
  m_import=$(/usr/bin/time -f %M "$build/bin/tomosu" --import SEQ out.jsonl --replace 2>&1 >/dev/null | tail -1)
  echo "peak memory: export $m_export KiB, import $m_import KiB"
  if [ "$m_export" -gt 32768 ] || [ "$m_import" -gt 32768 ]; then
    echo "memory grows with the card" >&2
    bench_over=1
  fi
fi

report "JSON Lines export" "$t_export" "sqlite3 -json" "$t_peer_export" 1
report "JSON Lines import (--replace)" "$t_import" "sqlite3 .import + json_extract" "$t_peer_import" 1
bench_end
