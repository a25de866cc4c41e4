#!/usr/bin/env bash
# Installs what the fuzz build needs beyond ./test.sh's packages: clang and its runtime
# libraries (libFuzzer, ASan, UBSan). Only what is missing, as ./test.sh does.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source ./test.sh
PACKAGES+=(clang libclang-rt-14-dev)
install_missing
