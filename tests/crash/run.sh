#!/usr/bin/env bash
# Crash consistency: runs TOMOSU and TOMOSOVL headless on a demo directory and kills them
# with SIGKILL at random moments while they register, modify, delete and restore records,
# purge deleted ones, import a CSV file (after the records, and over them with Y), save a
# design, convert a card's records to a new design, change a setting, build indexes,
# project one card into another and join two. After each kill build/bin/crash_check reads
# every file back and checks that no record seen before is gone; then a program is started
# and ended normally, and the directory must be settled (no temporary file left, every
# card's name in the table).
#   tests/crash/run.sh [SECONDS] [SEED]      (default 120 seconds)
#   CRASH_WORKLOADS="import replace" tests/crash/run.sh ...   (only that work)
# Needs the build of ./test.sh (build/bin). Uses one core. A failing directory is kept in
# build/crash/failed-N with the keys that ran.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds=${1:-120}
RANDOM=${2:-$$}
bin=$PWD/build/bin
for p in tomosu tomosovl mkdemo crash_check; do
  [ -x "$bin/$p" ] || { echo "run.sh: build first ($bin/$p is missing)" >&2; exit 2; }
done
out=$PWD/build/crash
rm -rf "$out/work" "$out/bin"
mkdir -p "$out"
# A copy of the programs, so that a rebuild during the run changes nothing under it.
cp -a "$bin" "$out/bin"
bin=$out/bin
work=$out/work
"$bin/mkdemo" "$work" >/dev/null
cd "$work"
snapshot=$out/snapshot
rm -f "$snapshot"

# Runs tomosu on a key script to its end (no kill).
run_to_end() {
  printf '%s' "$1" >keys.txt
  "$bin/tomosu" --keys keys.txt --headless >/dev/null 2>&1 || true
}

# Card 1 gets an index on field 1 first, so that every registration ends in an index build.
run_to_end '{RET}{F5}11{RET}{ESC}{ESC}{RET}'
"$bin/crash_check" . "$snapshot" --settled

n=0
keys_register() {
  local s='{RET}{F1}' i
  for ((i = 0; i < 400; i++)); do s+="K$n-$i{F10}{RET}"; done
  s+='{ESC}{RET}{ESC}{ESC}{RET}'   # leave the entry; RETURN rebuilds the index
  printf '%s' "$s"
}
keys_modify() {
  local s='{RET}{RET}' i
  for ((i = 0; i < 300; i++)); do s+='{F1}{RET}X{F10}{RET}{RET}'; done
  printf '%s{ESC}{ESC}{ESC}{RET}' "$s"
}
keys_delete() {
  local s='{RET}{RET}' i
  for ((i = 0; i < 300; i++)); do
    if ((i % 3 == 0)); then s+='{F10}y{F9}{RET}'; else s+='{F10}y{RET}'; fi
  done
  printf '%s{ESC}{ESC}{ESC}{RET}' "$s"
}
keys_purge() {
  # Only what earlier runs deleted: a record deleted and purged in one run is rightly gone.
  printf '{RET}{F6}2{RET}{ESC}{ESC}{RET}'
}
keys_import() {
  local i
  # One column per value: 著者 has two.
  for ((i = 0; i < 500; i++)); do printf 'C%s-%s,author,,%s,class,note\r\n' "$n" "$i" "$((1900 + i % 100))"; done >CTBL1.CSV
  printf '{RET}{F3}{RET}{RET}{RET}{ESC}{ESC}{RET}'   # append CTBL1.CSV, then rebuild the index
}
keys_replace() {
  # The card's own export read back over its records with Y: when it is complete, every live
  # record is there again; killed before, the old records must still be there.
  printf '{RET}{F2}{RET}{F3}y{RET}{ESC}{ESC}{RET}'
}
keys_design() {
  local s='' i
  for ((i = 0; i < 20; i++)); do s+='{F1}{RET}{RET}{F1}{RET}{RET}{RET}'; done
  printf '%s{ESC}{RET}' "$s"
}
keys_convert() {
  # 出版年 of card 1 (field 3) between 4 and 6 bytes: every record moves its later fields.
  # Its length is read back from the catalogue (field 3's length at byte 708), so that each
  # run really changes the layout, whatever the last run that was killed left.
  local now
  now=$(dd if=TOMOSU.FMR bs=1 skip=708 count=2 2>/dev/null | tr -d ' ')
  local want=6
  [ "$now" = 6 ] && want=4
  printf '1{F1}{RET}{RET}{↓}{↓}{RET}{RET}{DEL}{DEL}%s{RET}{RET}{F1}{RET}{RET}{RET}Y{ESC}{RET}' "$want"
}
keys_settings() {
  local s='' i
  for ((i = 0; i < 20; i++)); do s+="{F2}2$((i % 2))"; done
  printf '%s{ESC}{RET}' "$s"
}
keys_index() {
  local s='{RET}' i
  for ((i = 0; i < 30; i++)); do s+="{F5}$((i % 3 + 1))1{RET}"; done
  printf '%s{ESC}{ESC}{RET}' "$s"
}
keys_project() {
  # 蔵書 into 蔵書の写し, in file order, nothing erased: the copies follow its records.
  printf '{F3}1{RET}6{RET}{RET}{RET}{RET}{ESC}{RET}'
}
keys_join() {
  # By 書名, the first field of both: a rewritten record keeps its key. Every other run
  # 蔵書の更新 goes in with its unmatched records appended.
  if ((n % 2 == 0)); then printf '{F4}1{RET}6{RET}1{RET}1{RET}{RET}{ESC}{RET}'
  else printf '{F4}7{RET}6{RET}1{RET}1{RET}y{ESC}{RET}'; fi
}
workloads=(register modify delete purge import replace design convert settings index project join)
# CRASH_WORKLOADS="import replace" kills only during those.
if [ -n "${CRASH_WORKLOADS:-}" ]; then read -ra workloads <<<"$CRASH_WORKLOADS"; fi
declare -A took

# Some thousand records on 蔵書 first, so that a projection or join is killed in its copy
# and not only while the program starts.
for ((n = 0; n < 10; n++)); do keys_import >keys.txt && run_to_end "$(cat keys.txt)"; done
"$bin/crash_check" . "$snapshot" --settled

# Each workload runs once to its end first: how long it takes bounds the moment of the kill.
for w in "${workloads[@]}"; do
  "keys_$w" >keys.txt.new && mv keys.txt.new keys.txt
  start=$(date +%s%N)
  "$bin/tomosu" --keys keys.txt --headless >/dev/null 2>&1 || true
  took[$w]=$(( ($(date +%s%N) - start) / 1000 ))
  "$bin/crash_check" . "$snapshot" --settled
done
echo "one uncut run of each (microseconds):$(for w in "${workloads[@]}"; do printf ' %s %s' "$w" "${took[$w]}"; done)"

kills=0
failed=0
# Keeps the directory of a failed check and goes on from what is there now.
keep_failure() {
  failed=$((failed + 1))
  keep=$out/failed-$failed
  rm -rf "$keep"
  cp -a "$work" "$keep"
  echo "$1: kept in $keep" >&2
  rm -f "$snapshot"
  "$bin/crash_check" . "$snapshot" >/dev/null 2>&1 || true
}
end=$(( $(date +%s) + seconds ))
while [ "$(date +%s)" -lt "$end" ]; do
  n=$((n + 1))
  w=${workloads[RANDOM % ${#workloads[@]}]}
  "keys_$w" >keys.txt.new && mv keys.txt.new keys.txt
  # The cards grow as the work goes on, and with them the time a run takes: one run in eight
  # goes to its end, and its time bounds the moment of the next kills of that work.
  if ((RANDOM % 8 == 0)); then
    start=$(date +%s%N)
    "$bin/tomosu" --keys keys.txt --headless >/dev/null 2>&1 || true
    took[$w]=$(( ($(date +%s%N) - start) / 1000 ))
    "$bin/crash_check" . "$snapshot" --settled || keep_failure "uncut run of $w"
    continue
  fi
  delay=$(( (RANDOM * 32768 + RANDOM) % (took[$w] + 1) ))
  "$bin/tomosu" --keys keys.txt --headless >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kills=$((kills + 1))
  ok=1
  "$bin/crash_check" . "$snapshot" || ok=0
  if [ "$ok" = 1 ]; then
    run_to_end '{ESC}{RET}'
    "$bin/crash_check" . "$snapshot" --settled || ok=0
  fi
  if [ "$ok" = 0 ]; then keep_failure "kill $kills in $w after ${delay} us"; fi
done
echo "crash run: $kills kills, $failed failed"
[ "$failed" -eq 0 ]
