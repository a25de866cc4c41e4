#!/usr/bin/env bash
# The long jobs at scale: projection with a sort, join, sequential search and purge, on
# cards of several shapes (bench/gen_shapes: narrow 20-byte records, mixed Japanese of 100
# bytes, the same with the searched text's bytes in nearly every record, wide 2,000-byte
# records of 40 fields) at each size, 10 % of the records deleted. Each job runs the built
# tomosu headless from a key file with the real screen code, in turns with its peer; the
# figures are the medians of RUNS runs (default 3). For every job it prints the ratio to the
# peer, the peak memory, and from the first size to the last the growth of the time (at
# most 1.1 times the growth of the card) and of the peak memory (at most 10 %).
#
#   bench/scale.sh [-s "SIZES"] [-j "JOBS"] [SHAPE...]
#     SIZES  records, default "1000000 10000000"; SHAPES default narrow japanese dense wide;
#     JOBS   default "scan projection purge join"
#
# Peers: GNU sort -s of the records as lines (LC_ALL=C) to a file; sqlite3 UPDATE ... FROM
# with an index on the key, in a transaction rolled back; grep -c -F over the records as
# lines and a read() + memmem() loop over the data file; cp of the data file and a sync of
# the copy, and the same with the copy moved over the data file (what the purge does with
# its new file). The cards are made one at a time in a temporary folder (TMPDIR) and removed; a
# job whose files would take more than SCALE_DISK_GB (default 30) is left out and says so (the
# purge first makes its card afresh for every run, keeping no copy of it).
set -euo pipefail

sizes="1000000 10000000"
jobs="scan projection purge join"
while getopts s:j: option; do
  case $option in
    s) sizes=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
shapes=("$@")
[ ${#shapes[@]} -gt 0 ] || shapes=(narrow japanese dense wide)

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need sqlite3
need /usr/bin/time
runs=${RUNS:-3}
disk_limit=$(( ${SCALE_DISK_GB:-30} * 1000000000 ))
bench_build tomosu gen_shapes memmem_loop
bench_workdir
tab=$'\t'
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
label() { awk -v n="$1" 'BEGIN { if (n >= 1000000) printf "%dM", n / 1000000; else printf "%d", n }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.4f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME CMD...: runs the command, adds its seconds to NAME.t and its peak memory (MB)
# to NAME.m. A command that fails stops the benchmark.
measure() {
  local name=$1 a b
  shift
  a=$EPOCHREALTIME
  if ! /usr/bin/time -f %M -o rss.txt "$@" >out.txt 2>&1; then
    echo "failed: $*" >&2
    tail -5 out.txt >&2
    exit 1
  fi
  b=$EPOCHREALTIME
  elapsed "$a" "$b" >>"$name.t"
  echo >>"$name.t"
  awk '{ printf "%.1f\n", $1 / 1024 }' rss.txt >>"$name.m"
}

# turns PREPARE OURS PEER: the two functions in turns, $runs times after one warm-up of
# each, PREPARE before every run of either, ours last (its files are checked afterwards);
# sets t_ours t_peer m_ours m_peer (medians). Every run starts with nothing left to write:
# a peer that leaves its output to the kernel's writeback (GNU sort's file, sqlite3's
# journal) would otherwise hand the writing of it to the run that follows, whose own
# writes then wait behind it (0.8 s of the japanese projection at 10M).
turns() {
  local prepare=$1 ours=$2 peer=$3 k
  rm -f ours.t ours.m peer.t peer.m
  for k in $(seq 0 "$runs"); do
    $prepare; sync; $peer
    $prepare; sync; $ours
    if [ "$k" = 0 ]; then rm -f ours.t ours.m peer.t peer.m; fi
  done
  t_ours=$(median <ours.t) t_peer=$(median <peer.t) m_ours=$(median <ours.m) m_peer=$(median <peer.m)
}
nothing() { :; }

# fits BYTES WHAT: whether the files of a job fit the disk limit; says so when not.
fits() {
  local used
  used=$(du -sb . | cut -f1)
  if [ $((used + $1)) -gt "$disk_limit" ]; then
    echo "left out: $2 (needs $(( ($1 + used) / 1000000000 )) GB)" >&2
    return 1
  fi
}

# What the cards of each shape are searched, sorted and joined by: the field numbers of
# card 1, the sort key's first byte and length in the record, the place of 数量.
declare -A sort_field sort_from sort_length code_field count_from count_length copy_length copy_key search_text
sort_field[narrow]=1 sort_from[narrow]=1 sort_length[narrow]=10 code_field[narrow]=1 count_from[narrow]=11
count_length[narrow]=10 copy_length[narrow]=20 copy_key[narrow]=11 search_text[narrow]=XQZ-77
sort_field[japanese]=2 sort_from[japanese]=21 sort_length[japanese]=24 code_field[japanese]=4 count_from[japanese]=95
count_length[japanese]=6 copy_length[japanese]=80 copy_key[japanese]=1 search_text[japanese]=亜唖娃
sort_field[dense]=2 sort_from[dense]=21 sort_length[dense]=24 code_field[dense]=4 count_from[dense]=95
count_length[dense]=6 copy_length[dense]=80 copy_key[dense]=1 search_text[dense]=存在語
sort_field[wide]=3 sort_from[wide]=31 sort_length[wide]=24 code_field[wide]=1 count_from[wide]=55
count_length[wide]=10 copy_length[wide]=44 copy_key[wide]=11 search_text[wide]=亜唖娃

declare -A first_t first_m last_t last_m
remember() {  # JOB-SHAPE SIZE-INDEX: keeps the figures of the first and the last size
  if [ "$2" = first ]; then first_t[$1]=$t_ours first_m[$1]=$m_ours; fi
  if [ "$2" = last ]; then last_t[$1]=$t_ours last_m[$1]=$m_ours; fi
}

scan_job() {
  local shape=$1 n=$2 length=$3 text bytes lines=
  text=${search_text[$shape]}
  bytes=$(sjis "$text")
  printf '%s{RET}{ESC}{ESC}{ESC}{RET}' "$text" >scan.keys
  "$build/bin/tomosu" --keys scan.keys --headless SRC >screen.txt || true
  grep -q '終了' screen.txt || { echo "the search on $shape did not end with 終了" >&2; cat screen.txt >&2; exit 1; }
  ours() { measure ours "$build/bin/tomosu" --keys scan.keys --headless SRC; }
  memmem() { measure peer "$build/bin/memmem_loop" "$bytes" SRC.DAT; }
  [ "$("$build/bin/memmem_loop" "$bytes" SRC.DAT)" = 0 ] || { echo "$text stands in SRC.DAT" >&2; exit 1; }
  turns nothing ours memmem
  report "scan $shape $(label "$n") \"$text\", no match" "$t_ours" "read+memmem loop" "$t_peer" 1.0
  remember "scan-$shape" "$4"
  if fits $((n * (length + 1))) "grep over the lines of $shape at $(label "$n")"; then
    fold -b -w "$length" SRC.DAT >lines.txt
    # As a card read from the disk: dropped from the page cache and read once.
    for f in SRC.DAT lines.txt; do dd if="$f" iflag=nocache count=0 status=none; cat "$f" >/dev/null; done
    # grep says 1 when it finds nothing, which is what it is asked to find here.
    grep_lines() { measure peer sh -c 'LC_ALL=C grep -c -F "$0" lines.txt || true' "$bytes"; }
    turns nothing ours grep_lines
    report "scan $shape $(label "$n") \"$text\", no match" "$t_ours" "grep -c -F, lines" "$t_peer" 1.0
    rm -f lines.txt
  fi
  report "peak memory MB, scan $shape $(label "$n")" "$m_ours" "limit, MB" 64 1.0
}

projection_job() {
  local shape=$1 n=$2 length=$3 from=${sort_from[$shape]} to key=${copy_key[$shape]}
  to=$((from + sort_length[$shape] - 1))
  printf '{F3}1{RET}2{RET}y{RET}%s{RET}0{RET}{ESC}{RET}' "${sort_field[$shape]}" >project.keys
  ours() { measure ours "$build/bin/tomosu" --keys project.keys --headless; }
  if [ "$shape" = wide ]; then
    # Sorting whole lines of 2,000 bytes would be more than the projection does: sort gets
    # the fields that are copied, cut from the records on the way (コード, ヨミ, 数量).
    fits $((n * 100 * 4)) "projection of $shape at $(label "$n")" || return 0
    gnu_sort() {
      LC_ALL=C measure peer sh -c "fold -b -w $length SRC.DAT | cut -b 1-10,31-64 | sort -s -t '	' -k1.11,1.34 -o sorted.txt"
    }
    from=11 to=34
  else
    fits $((n * (length + 1) * 2 + n * copy_length[$shape] * 3)) "projection of $shape at $(label "$n")" || return 0
    fold -b -w "$length" SRC.DAT >lines.txt
    gnu_sort() { LC_ALL=C measure peer sort -s -t $'\t' -k"1.$from,1.$to" lines.txt -o sorted.txt; }
  fi
  turns nothing ours gnu_sort
  # Every live record copied, in the order of the key that sort gives (the deleted lines,
  # which start with byte 255, left out of its order).
  local live
  live=$(LC_ALL=C grep -c -v $'^\xff' sorted.txt || true)
  [ "$(stat -c %s COPY.DAT)" = $((live * copy_length[$shape])) ] || { echo "COPY.DAT has the wrong size" >&2; exit 1; }
  if ! cmp -s <(fold -b -w "${copy_length[$shape]}" COPY.DAT | cut -b "$key-$((key + sort_length[$shape] - 1))" | sed 's/ *$//') \
              <(LC_ALL=C grep -v $'^\xff' sorted.txt | cut -b "$from-$to" | sed 's/ *$//'); then
    echo "the projection's order differs from sort's" >&2
    exit 1
  fi
  rm -f lines.txt sorted.txt
  report "projection $shape $(label "$n"), sort key ${sort_length[$shape]} bytes" "$t_ours" "GNU sort -s -k" "$t_peer" 1.0
  report "peak memory MB, projection $shape $(label "$n")" "$m_ours" "limit, MB" 64 1.0
  remember "projection-$shape" "$4"
}

purge_job() {
  local shape=$1 n=$2 length=$3 bytes=$(($2 * $3)) used from=SRC.DAT
  printf '{F6}2{RET}{ESC}{ESC}{RET}' >purge.keys
  used=$(du -sb . | cut -f1)
  if [ $((used + bytes * 3)) -le "$disk_limit" ]; then
    fresh() { cp SRC.DAT PRG.DAT; sync PRG.DAT; rm -f CP.DAT; cat PRG.DAT >/dev/null; }
  else
    # A card too large to keep beside two copies of itself (the wide one at 10M: 60 GB)
    # is made afresh for every run in place of SRC.DAT, which goes: two copies at the peak.
    fits $((bytes * 2 - $(stat -c %s SRC.DAT))) "purge of $shape at $(label "$n")" || return 0
    fresh() {
      rm -f PRG.DAT CP.DAT
      "$build/bin/gen_shapes" "$shape" "$n" --deleted 10 --no-update
      mv SRC.DAT PRG.DAT
      sync PRG.DAT
      cat PRG.DAT >/dev/null
    }
    rm -f SRC.DAT
    from=PRG.DAT
  fi
  ours() { measure ours "$build/bin/tomosu" --keys purge.keys --headless PRG; }
  # The peers copy the records as made: SRC.DAT, or PRG.DAT before the purge where it is made
  # afresh.
  cp_sync() { measure peer sh -c 'cp "$0" CP.DAT && sync CP.DAT' "$from"; }
  # The same and the copy put in place of the data file, as the purge puts its new file:
  # the old file's pages and blocks go.
  cp_sync_mv() { measure peer sh -c 'cp "$0" CP.DAT && sync CP.DAT && mv CP.DAT PRG.DAT' "$from"; }
  turns fresh ours cp_sync_mv
  report "purge $shape $(label "$n"), 10 % deleted" "$t_ours" "cp + sync + mv over the data file" "$t_peer" 1.0
  turns fresh ours cp_sync
  local live=$(( n - n / 10 ))
  [ "$(stat -c %s PRG.DAT)" = $((live * length)) ] || { echo "the purge kept $(stat -c %s PRG.DAT) bytes" >&2; exit 1; }
  rm -f PRG.DAT CP.DAT
  report "purge $shape $(label "$n"), 10 % deleted" "$t_ours" "cp + sync of the data file" "$t_peer" 1.0
  report "peak memory MB, purge $shape $(label "$n")" "$m_ours" "limit, MB" 64 1.0
  remember "purge-$shape" "$4"
}

join_job() {
  local shape=$1 n=$2 length=$3 code=${code_field[$shape]}
  [ -e UPD.DAT ] || return 0
  fits $((n * length * 5)) "join of $shape at $(label "$n")" || return 0
  # sqlite3 gets the key and the whole record of both cards, and replaces each record by
  # its update's.
  local at=$(( $(awk -v s="$shape" 'BEGIN { if (s == "narrow" || s == "wide") print 1; else print 85 }') ))
  rows() { fold -b -w "$length" "$1" | LC_ALL=C awk -v at="$at" '{ printf "%s\t%s\n", substr($0, at, 10), $0 }'; }
  rm -f join.db
  sqlite3 join.db 'CREATE TABLE card(code TEXT, record TEXT); CREATE TABLE upd(code TEXT, record TEXT);'
  rows SRC.DAT >card.tsv
  rows UPD.DAT >upd.tsv
  sqlite3 join.db '.mode tabs' '.import card.tsv card' '.import upd.tsv upd' 'CREATE INDEX upd_code ON upd(code);'
  rm -f card.tsv upd.tsv
  printf '{F4}3{RET}1{RET}%s{RET}%s{RET}{RET}{ESC}{RET}' "$code" "$code" >join.keys
  ours() { measure ours "$build/bin/tomosu" --keys join.keys --headless; }
  update() {
    measure peer sqlite3 join.db 'BEGIN; UPDATE card SET record = upd.record FROM upd WHERE upd.code = card.code; ROLLBACK;'
  }
  turns nothing ours update
  # Every record of card 1 took the 数量 of its update: record k (from 0) has (n - k) mod 10000.
  # A deleted one (byte 255 first) whose key starts the record has lost the key's first byte
  # and stays as it was.
  if ! fold -b -w "$length" SRC.DAT | LC_ALL=C awk -v n="$n" -v at="${count_from[$shape]}" -v l="${count_length[$shape]}" \
      '!/^\xff/ && substr($0, at, l) + 0 != (n - NR + 1) % 10000 { print "record " NR " not joined"; bad = 1; exit 1 }
       END { exit bad }' >&2; then
    exit 1
  fi
  rm -f join.db
  report "join $shape $(label "$n"), unique 10-byte key" "$t_ours" "sqlite3 UPDATE FROM, index" "$t_peer" 1.0
  report "peak memory MB, join $shape $(label "$n")" "$m_ours" "limit, MB" 64 1.0
  remember "join-$shape" "$4"
}

read -r -a size_list <<<"$sizes"
first_size=${size_list[0]} last_size=${size_list[${#size_list[@]} - 1]}
for shape in "${shapes[@]}"; do
  for n in "${size_list[@]}"; do
    which=middle
    [ "$n" = "$last_size" ] && which=last
    [ "$n" = "$first_size" ] && which=first
    rm -f ./*.DAT
    # The join's second card is as large as the first: made only when the join fits.
    length=$(case $shape in narrow) echo 20 ;; wide) echo 2000 ;; *) echo 100 ;; esac)
    update=--no-update
    [[ " $jobs " == *" join "* ]] && [ "$shape" != dense ] && [ $((n * length * 5)) -le "$disk_limit" ] && update=
    cards=1
    [ -z "$update" ] && cards=2
    fits $((n * length * cards)) "the $shape card of $(label "$n") records" || continue
    # shellcheck disable=SC2086
    "$build/bin/gen_shapes" "$shape" "$n" --deleted 10 $update
    echo "$shape: $n records of $length bytes, $(( $(du -sb . | cut -f1) / 1000000 )) MB in the folder" >&2
    for job in $jobs; do
      case $job in
        scan) scan_job "$shape" "$n" "$length" "$which" ;;
        projection) [ "$shape" = dense ] || projection_job "$shape" "$n" "$length" "$which" ;;
        purge) [ "$shape" = dense ] || purge_job "$shape" "$n" "$length" "$which" ;;
        join) [ "$shape" = dense ] || join_job "$shape" "$n" "$length" "$which" ;;
      esac
    done
  done
  rm -f ./*.DAT
done

# Growth from the first size to the last, for every job measured at both.
if [ "$first_size" != "$last_size" ]; then
  growth=$(awk -v a="$first_size" -v b="$last_size" 'BEGIN { printf "%.1f", 1.1 * b / a }')
  for key in "${!last_t[@]}"; do
    [ -n "${first_t[$key]:-}" ] || continue
    name="${key/-/ } $(label "$first_size") to $(label "$last_size")"
    report "$name, time" "${last_t[$key]}" "time at $(label "$first_size")" "${first_t[$key]}" "$growth"
    report "$name, peak memory" "${last_m[$key]}" "MB at $(label "$first_size")" "${first_m[$key]}" 1.10
  done
fi
bench_end
