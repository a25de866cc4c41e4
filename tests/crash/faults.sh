#!/usr/bin/env bash
# Fault injection and power cuts at full depth: every operation that writes, with each of
# its file calls failing in turn (EIO, ENOSPC, EINTR, a short write), and cut by a power
# failure after each of its sync points (tests/faults). ./test.sh runs a sample of the fault
# points; this runs them all and prints how many each operation had.
#   tests/crash/faults.sh [JOBS]      (default 3 parallel tests)
# Needs the build of ./test.sh (build/bin).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
jobs=${1:-3}
test=$PWD/build/bin/test_faults
[ -x "$test" ] || { echo "faults.sh: build first ($test is missing)" >&2; exit 2; }
mapfile -t names < <("$test" --gtest_list_tests | awk '/^[^ ]/ {suite = $1} /^  / {print suite $1}')
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
run() {
  TOMOSU_FAULTS=full "$test" --gtest_filter="$1" >"$out/$2.log" 2>&1 || echo "$1" >>"$out/failed"
}
i=0
for name in "${names[@]}"; do
  run "$name" "$i" &
  i=$((i + 1))
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait
# The counts each test printed, in the order of the tests.
for ((k = 0; k < i; k++)); do grep -hE 'fault points|sync points' "$out/$k.log" || true; done
if [ -s "$out/failed" ]; then
  while read -r name; do
    echo "FAILED: $name" >&2
    for ((k = 0; k < i; k++)); do grep -q "$name" "$out/$k.log" && grep -E 'Failure|Which is|trace' -A2 "$out/$k.log" >&2; done
  done <"$out/failed"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "faults: every fault point told and old or new, every power cut old or new"
exit "$failed"
