# Shared by the benchmark scripts: sourced, not run.
#
#   bench_build TARGET...     builds the programs optimised into $build (BUILD=dir to change)
#   bench_workdir             makes a temporary directory, cd into it, removed at exit
#   best CMD ARGS...          best wall-clock seconds of $runs runs (hyperfine when there)
#   race FUNC...              best wall-clock seconds of each function (a shell function that
#                             runs one command), taking turns run by run, so that a load that
#                             comes and goes on a shared machine falls on all of them alike;
#                             prints one figure per function, in order
#   max_rss_mb CMD ARGS...    the peak resident memory of a run, in MB
#   report CASE OURS PEER PEER_FIGURE LIMIT
#                             prints one result line and remembers a ratio over its limit;
#                             bench/run.sh gathers these lines of every script into one table
#   bench_end                 exit status 1 when any ratio was over its limit
#
# Result lines read: "BENCH<TAB>case<TAB>ours<TAB>peer<TAB>peer figure<TAB>ratio<TAB>limit".
# Figures are seconds unless the case says otherwise ("..., MB").
#
# The runs are one after the other, so a benchmark holds one core at a time.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$root/build-bench}
runs=${RUNS:-7}
bench_over=0

bench_build() {
  local log
  log=$(mktemp)
  if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOMOSU_BENCH=ON -DTOMOSU_TESTS=OFF &&
         cmake --build "$build" -j 3 --target "$@"; } >"$log" 2>&1; then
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

# Seconds between two readings of $EPOCHREALTIME.
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }

best() {
  if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 1 --runs "$runs" --export-json t.json "$*" >/dev/null 2>&1
    python3 -c 'import json; print("%.4f" % json.load(open("t.json"))["results"][0]["min"])'
    return
  fi
  local best=1e9 a b
  for _ in $(seq "$runs"); do
    a=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    b=$EPOCHREALTIME
    best=$(awk -v d="$(elapsed "$a" "$b")" -v m="$best" 'BEGIN { print (d < m ? d : m) }')
  done
  printf '%.4f\n' "$best"
}

race() {
  local -a min=()
  local k f a b
  for f in "$@"; do "$f" >/dev/null 2>&1 || true; done  # warm-up: files in the page cache
  for _ in $(seq "$runs"); do
    k=0
    for f in "$@"; do
      a=$EPOCHREALTIME
      "$f" >/dev/null 2>&1 || true
      b=$EPOCHREALTIME
      min[k]=$(awk -v d="$(elapsed "$a" "$b")" -v m="${min[k]:-1e9}" 'BEGIN { print (d < m ? d : m) }')
      k=$((k + 1))
    done
  done
  for k in "${!min[@]}"; do printf '%.4f ' "${min[k]}"; done
  echo
}

max_rss_mb() {
  /usr/bin/time -f '%M' -o rss.txt "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.1f\n", $1 / 1024 }' rss.txt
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
