#!/usr/bin/env bash
# Paging records on a real terminal: the built tomosu in tmux shows record after record of
# a card of RECORDS records (default 1,000,000) from a key file, drawing every record on the
# terminal. What counts is the CPU time per key (the screen work of a present: only the
# cells that changed). Against it, in the same run and terminal: less moving line by line
# through the same bytes cut into one line per record.
#
#   bench/paging.sh [RECORDS]      KEYS=n keys (default 20000), BUILD=dir to build elsewhere
set -euo pipefail

records=${1:-1000000}
keys=${KEYS:-20000}
limit_us=50
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
command -v less >/dev/null || { echo "paging.sh needs less (the peer)" >&2; exit 1; }
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" "$records" >/dev/null
fold -b -w 100 BENCH.DAT >lines.txt

server="tomosu-bench-$$"
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# Runs a command in an 80 x 25 tmux window until it ends, with KEYS typed into it when
# given; prints the CPU seconds (user + system) the command used.
cpu_in_tmux() {
  local command=$1 typed=${2:-} count=${3:-0}
  rm -f cpu.txt
  tmux -L "$server" kill-server 2>/dev/null && sleep 0.3
  tmux -L "$server" new-session -d -x 80 -y 25 \
    "env TERM=tmux-256color LANG=C.UTF-8 TOMOSU_FRAMES=unicode bash -c '$command; times >cpu.tmp; mv cpu.tmp cpu.txt'"
  if [ -n "$typed" ]; then
    sleep 0.5
    if [ "$count" -gt 0 ]; then
      # In chunks, each taken before the next comes, so that every key is drawn (a program
      # may skip drawing while more keys wait, as ours never does with a key file).
      local sent=0
      while [ "$sent" -lt "$count" ]; do
        tmux -L "$server" send-keys -N 100 "$typed"
        sent=$((sent + 100))
        sleep 0.02
      done
      sleep 1
    fi
    tmux -L "$server" send-keys q
  fi
  for _ in $(seq 600); do
    [ -f cpu.txt ] && break
    sleep 0.1
  done
  [ -f cpu.txt ] || { echo "the run in tmux did not end: $command" >&2; exit 1; }
  # The second line of `times` holds the children's user and system time.
  sed -n 2p cpu.txt | awk '{
    split($1, u, "m"); split($2, s, "m")
    printf "%.4f\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
}

# The search text is empty: RET shows the next record, sequentially from the first.
{ printf '{RET}'; for _ in $(seq "$keys"); do printf '{RET}'; done; } >page.keys
printf '{RET}' >open.keys
t_page=$(cpu_in_tmux "$build/bin/tomosu --keys page.keys SEQ")
t_open=$(cpu_in_tmux "$build/bin/tomosu --keys open.keys SEQ")
t_less=$(cpu_in_tmux "less -f -S lines.txt" j "$keys")
t_less0=$(cpu_in_tmux "less -f -S lines.txt" q 0)

# CPU seconds of the keys alone, start-up and the end taken off.
echo "CPU seconds: tomosu $t_page (start and end alone $t_open), less $t_less ($t_less0)"
ours=$(awk -v a="$t_page" -v b="$t_open" 'BEGIN { d = a - b; printf "%.4f", d < 0 ? 0 : d }')
peer=$(awk -v a="$t_less" -v b="$t_less0" 'BEGIN { d = a - b; printf "%.4f", d < 0 ? 0 : d }')
per_key() { awk -v s="$1" -v n="$keys" 'BEGIN { printf "%.1f", s / n * 1e6 }'; }
echo "card: $records records; $keys keys; CPU per key: tomosu $(per_key "$ours") us, less $(per_key "$peer") us"
report "paging in tmux, CPU of $keys keys" "$ours" "less, one line per key" "$peer" 5
awk -v s="$ours" -v n="$keys" -v l="$limit_us" 'BEGIN { exit !(s / n * 1e6 <= l) }' ||
  { echo "over $limit_us us of CPU per key" >&2; bench_over=1; }
bench_end
