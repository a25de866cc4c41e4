#!/usr/bin/env bash
# Prints every function of src/ whose cognitive complexity is over the limit (39 unless
# told), as clang-tidy measures it, and fails when there is any. It reads the compile
# commands of a build configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON.
# Usage: tools/complexity.sh [build-dir] [limit]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=${1:-"$root/build"}
limit=${2:-39}
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "no $build/compile_commands.json: configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
  exit 2
fi
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed (apt-get install clang-tidy)" >&2; exit 2; }
mapfile -t files < <(cd "$root" && find src -name '*.cpp' | sort)
config="{CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: $limit}]}"
# Each file is checked on its own, several at a time; only the findings are kept.
over=$(cd "$root" && printf '%s\n' "${files[@]}" |
       xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet \
             --checks='-*,readability-function-cognitive-complexity' --config="$config" 2>/dev/null |
       grep -E 'warning: function .* has cognitive complexity' |
       sed -E "s|^$root/||; s| \[readability-function-cognitive-complexity\]$||" | sort -u || true)
if [[ -n "$over" ]]; then
  printf '%s\n' "$over"
  exit 1
fi
echo "no function of src/ is over $limit"
