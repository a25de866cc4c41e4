# Shared by the benchmark scripts: sourced, not run.
#
#   bench_build TARGET...     builds the programs optimised into $build (BUILD=dir to change)
#   bench_workdir             makes a temporary directory, cd into it, removed at exit
#   best CMD ARGS...          best wall-clock seconds of $runs runs (hyperfine when there)
#   report CASE OURS PEER PEER_SECONDS LIMIT
#                             prints one result line and remembers a ratio over its limit;
#                             bench/run.sh gathers these lines of every script into one table
#   bench_end                 exit status 1 when any ratio was over its limit
#
# Result lines read: "BENCH<TAB>case<TAB>ours s<TAB>peer<TAB>peer s<TAB>ratio<TAB>limit".

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$root/build-bench}
runs=${RUNS:-5}
bench_over=0

bench_build() {
  local log
  log=$(mktemp)
  if ! { cmake -S "$root" -B "$build" -G Ninja -DTOMOSU_BENCH=ON -DTOMOSU_TESTS=OFF &&
         cmake --build "$build" --target "$@"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}

bench_workdir() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}

best() {
  if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 1 --runs "$runs" --export-json t.json "$*" >/dev/null 2>&1
    python3 -c 'import json; print("%.4f" % json.load(open("t.json"))["results"][0]["min"])'
    return
  fi
  local best= a b
  for _ in $(seq "$runs"); do
    a=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    b=$(date +%s.%N)
    best=$(echo "$a $b ${best:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
  done
  printf '%.4f\n' "$best"
}

report() {
  local name=$1 ours=$2 peer=$3 theirs=$4 limit=$5 ratio
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b < 0.0001) b = 0.0001; printf "%.2f", a / b }')
  printf 'BENCH\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$ours" "$peer" "$theirs" "$ratio" "$limit"
  if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }'; then
    echo "over the limit: $name ($ratio > $limit)" >&2
    bench_over=1
  fi
}

bench_end() { exit "$bench_over"; }
