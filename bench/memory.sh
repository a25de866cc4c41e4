#!/usr/bin/env bash
# Memory: the peak resident size of the built tomosu, headless, on a card of RECORDS
# records (default 10,000,000: a data file of 1 GB), for a sequential search that matches
# nothing, the build of the code field's index (search conditions, slot 1) and a search
# through it. It must stay flat, under 8 MB, however large the card.
#
#   bench/memory.sh [RECORDS]      BUILD=dir
set -euo pipefail

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
[ -x /usr/bin/time ] || { echo "memory.sh: /usr/bin/time is not installed (test.sh installs it)" >&2; exit 1; }
bench_build tomosu gen_card
bench_workdir
records=${1:-10000000}
label=$(awk -v n="$records" 'BEGIN { if (n >= 1000000) printf "%dM", n / 1000000; else printf "%d", n }')
"$build/bin/gen_card" "$records"
rm -f IX2X2.INX
printf 'XQZ-77{RET}{ESC}{ESC}{ESC}{RET}' >search.keys
# F5 search conditions, slot 1, field 2: the index is built; then out of the card and the program.
printf '{F5}1{RET}2{RET}{ESC}{ESC}{RET}' >build.keys

rss_scan=$(max_rss_mb "$build/bin/tomosu" --keys search.keys --headless SEQ)
rss_build=$(max_rss_mb "$build/bin/tomosu" --keys build.keys --headless IDX)
[ "$(stat -c %s IX2X2.INX)" -gt $((records * 10 / 2)) ] || { echo "the index was not built" >&2; exit 1; }
rss_index=$(max_rss_mb "$build/bin/tomosu" --keys search.keys --headless IDX)
report "peak memory MB, scan $label" "$rss_scan" "limit, MB" 8 1.0
report "peak memory MB, index build $label" "$rss_build" "limit, MB" 8 1.0
report "peak memory MB, index search $label" "$rss_index" "limit, MB" 8 1.0
bench_end
