#!/usr/bin/env bash
# Installs what the build needs (only what is missing), builds everything into build/ and
# runs all tests. Works on a fresh Debian machine, as root or through sudo, without a
# terminal (CI). run.sh uses the same steps to build before it starts TOMOSU.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libgtest-dev tmux sqlite3 time libcairo2-dev libpango1.0-dev fonts-ipafont-gothic poppler-utils libxlsxwriter-dev libminizip-dev libexpat1-dev libcli11-dev libsimdjson-dev python3 python3-openpyxl paps jq libreoffice-calc-nogui)

install_missing() {
  local missing=() p
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "test.sh: no dpkg here; install these yourself if the build fails: ${PACKAGES[*]}" >&2
    return 0
  fi
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "test.sh: not root and no sudo: install ${missing[*]} first" >&2
      return 1
    fi
    # Without a terminal nobody can type a password: fail at once instead of waiting.
    if [ -t 0 ]; then sudo=(sudo); else sudo=(sudo -n); fi
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# Arguments are further cache settings, e.g. -DTOMOSU_WERROR=ON.
configure() {
  if [ -f build/CMakeCache.txt ]; then
    cmake -S . -B build "$@" >/dev/null
  else
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
}

build() {
  cmake --build build -j "$(nproc)" "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  install_missing
  # The tests hold the code to zero warnings; a user's or packager's build only reports them.
  configure -DTOMOSU_WERROR=ON
  build
  ctest --test-dir build --output-on-failure -j "$(nproc)"
fi
