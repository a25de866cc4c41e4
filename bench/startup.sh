#!/usr/bin/env bash
# Start-up: the built tomosu, headless, from nothing to its main menu and out again (ESC,
# RETURN), in a directory with a catalogue of three cards. Against it, run in turns: the
# start of another small program that reads its tables, sqlite3 :memory: 'SELECT 1'.
#
#   bench/startup.sh               BUILD=dir, RUNS=n
set -euo pipefail

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
command -v sqlite3 >/dev/null || { echo "startup.sh: sqlite3 is not installed (test.sh installs it)" >&2; exit 1; }
bench_build tomosu gen_card
bench_workdir
"$build/bin/gen_card" 1 japanese
printf '{ESC}{RET}' >quit.keys
"$build/bin/tomosu" --keys quit.keys --headless >screen.txt || { cat screen.txt >&2; exit 1; }

ours() { "$build/bin/tomosu" --keys quit.keys --headless; }
sqlite() { sqlite3 :memory: 'SELECT 1'; }
saved=$runs
runs=$((runs * 3))  # runs of a few milliseconds: more of them for a steady best
read -r t_ours t_sqlite <<<"$(race ours sqlite)"
runs=$saved
report "start-up to the main menu and out" "$t_ours" "sqlite3 :memory: 'SELECT 1'" "$t_sqlite" 2.0
bench_end
