#!/usr/bin/env bash
# The sequential search: the built tomosu, headless from a key file, searches a card for a
# text that no record holds, so that it goes through the whole data file with the real
# screen code (progress on row 24, the looks for ESC). Three cards of 100-byte records: the
# generator's parts (names in kanji and katakana of both widths, codes, Latin notes), an
# address book of Japanese names, and an address book of a thousand records written out in
# full, repeated, in which grep's rarest byte of "存在語" never stands, so that grep skips
# at the speed of memchr; a Latin text and a Japanese text of six bytes each.
#
# Peers, run in turns with ours: grep -c -F over the same bytes cut into lines of one
# record (grep's skip loop reads at close to the speed of read() alone), and a read() +
# memmem() loop over the data file. Then a text that stands in almost every record, across
# the border of two fields, so that it is no match: the worst case of the skip search,
# against the search for the text that is nowhere.
#
#   bench/scan.sh [RECORDS...]     (default 1000000 10000000)   BUILD=dir, RUNS=n
set -euo pipefail

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_build tomosu gen_card memmem_loop
bench_workdir
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

# Search, then at 終了 back to the command screen, leave the card, leave the program.
search_keys() { printf '%s{RET}{ESC}{ESC}{ESC}{RET}' "$1" >"$2"; }

# A run must end normally with the closing prompt of a search that found nothing.
check() {
  if ! "$build/bin/tomosu" --keys "$1" --headless "$2" >screen.txt || ! grep -q '終了' screen.txt; then
    echo "the search of $1 on card $2 did not end with 終了" >&2
    cat screen.txt >&2
    exit 1
  fi
}

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 10000000)
for records in "${sizes[@]}"; do
  label=$(awk -v n="$records" 'BEGIN { if (n >= 1000000) printf "%dM", n / 1000000; else printf "%d", n }')
  rm -f ./*.DAT ./*.INX ./*.txt
  "$build/bin/gen_card" "$records" japanese
  echo "cards: $records records, $(stat -c %s BENCH.DAT) bytes in each of BENCH.DAT, JAPAN.DAT, ADDRESS.DAT"
  # grep reads a data file, which has no line ends, as one line of the whole file; the same
  # bytes cut into lines of one record each show what grep's search itself costs.
  fold -b -w 100 BENCH.DAT >BENCH.txt
  fold -b -w 100 JAPAN.DAT >JAPAN.txt
  fold -b -w 100 ADDRESS.DAT >ADDRESS.txt
  # Files just written sit in the page cache in the small pieces they were written in, which
  # a read copies out more slowly than the large pieces of a file read from the disk; the
  # generator and fold write differently. Dropped and read once again, every file is as a
  # card read from the disk is, ours and the peers' alike.
  for f in ./*.DAT ./*.txt; do
    dd if="$f" iflag=nocache count=0 status=none
    cat "$f" >/dev/null
  done

  for card in SEQ:BENCH:parts JPN:JAPAN:japanese ADR:ADDRESS:addresses; do
    IFS=: read -r name file title <<<"$card"
    for text in XQZ-77 存在語; do
      bytes=$(sjis "$text")
      search_keys "$text" search.keys
      check search.keys "$name"
      found=$(LC_ALL=C grep -c -F "$bytes" "$file.txt" || true)
      [ "$found" = 0 ] || { echo "grep found $text in $file.txt: $found" >&2; exit 1; }
      ours() { "$build/bin/tomosu" --keys search.keys --headless "$name"; }
      grep_lines() { LC_ALL=C grep -c -F "$bytes" "$file.txt"; }
      memmem_data() { "$build/bin/memmem_loop" "$bytes" "$file.DAT"; }
      read -r t_ours t_grep t_memmem <<<"$(race ours grep_lines memmem_data)"
      report "scan $label $title \"$text\", no match" "$t_ours" "grep -c -F, lines" "$t_grep" 1.0
      report "scan $label $title \"$text\", no match" "$t_ours" "read+memmem loop" "$t_memmem" 1.0
    done
  done

  # Two blanks and the first byte of the next field: the end of the name and the letter of
  # the code on the parts card, the end of the address and the telephone number's 0 in the
  # address book.
  for card in SEQ:parts:"  A" JPN:japanese:"  0"; do
    IFS=: read -r name title text <<<"$card"
    search_keys "$text" dense.keys
    search_keys XQZ-77 none.keys
    check dense.keys "$name"
    dense() { "$build/bin/tomosu" --keys dense.keys --headless "$name"; }
    none() { "$build/bin/tomosu" --keys none.keys --headless "$name"; }
    read -r t_dense t_none <<<"$(race dense none)"
    report "scan $label $title \"$text\" in every record" "$t_dense" "the same scan, no match" "$t_none" 2.0
  done
done
bench_end
