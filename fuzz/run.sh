#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan into build-fuzz/ and runs each
# for SECONDS (default 300), JOBS targets at a time (default 3). The corpus grows in
# build-fuzz/corpus/<target>, seeded from fuzz/corpus/<target>; inputs that crash a target
# land in build-fuzz/findings/<target>/. An input found there belongs in fuzz/corpus/<target>
# (and a test beside the reader it broke) once the reader is mended.
#   fuzz/run.sh [SECONDS] [JOBS] [TARGET ...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-300}
jobs=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
# A tree of its own beside build/: inside it, it would stand where the main build keeps its
# fuzz folder and replace that folder's install script. Absolute: the targets work in a
# scratch directory of their own.
out=$PWD/build-fuzz
if [ ! -f "$out/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOMOSU_FUZZ=ON -DTOMOSU_TESTS=OFF >/dev/null
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$out" -j "$jobs" --target "${targets[@]/#/fuzz_}"

run_one() {
  local t=$1
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  cp -n "$PWD"/fuzz/corpus/"$t"/* "$out/corpus/$t/" 2>/dev/null || true
  "$out/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -artifact_prefix="$out/findings/$t/" -print_final_stats=1 "$out/corpus/$t" \
    >"$out/findings/$t.log" 2>&1 && echo "$t: clean" || echo "$t: FOUND (see $out/findings/$t.log)"
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
