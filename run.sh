#!/usr/bin/env bash
# Installs what is missing, builds both programs and the help file, makes a directory of
# sample cards (build/demo, once) and starts TOMOSU there in this terminal. Arguments go
# to tomosu (a card name to open at once, or --keys FILE ...).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=test.sh
source ./test.sh

install_missing
configure -DTOMOSU_WERROR=OFF
build --target tomosu tomosovl helpfile mkdemo
if [ ! -e build/demo/TOMOSU.FMR ]; then
  build/bin/mkdemo build/demo
fi
cd build/demo
exec ../bin/tomosu "$@"
