#!/usr/bin/env bash
# The README's pictures: TOMOSU on the demo directory in a real terminal emulator (xterm on
# a virtual display, with a Japanese font), captured to PNG in doc/. Run it again when the
# screens change. Installs what is missing with apt-get (as root directly, else sudo).
#
#   doc/screenshots.sh            BUILD=dir for another build, DISPLAY_NUMBER=n (default 57)
#   XTERM_OPTIONS=-cjk_width doc/screenshots.sh   the same in a terminal that draws
#                                                 ambiguous-width glyphs two cells wide
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
display=:${DISPLAY_NUMBER:-57}
out=${OUT:-$root/doc}
xterm_options=${XTERM_OPTIONS:-}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xterm >/dev/null || need+=(xterm)
command -v xdotool >/dev/null || need+=(xdotool)
command -v xwd >/dev/null || need+=(x11-apps)
# ImageMagick's converter, wherever it is (another program may be called convert).
converter() {
  local c
  for c in magick /usr/bin/convert convert; do
    if "$c" -version 2>/dev/null | grep -q ImageMagick; then echo "$c"; return; fi
  done
}
[ -n "$(converter)" ] || need+=(imagemagick)
fc-list 2>/dev/null | grep -qi "VL Gothic" || need+=(fonts-vlgothic)
fc-list 2>/dev/null | grep -qi "DejaVu Sans Mono" || need+=(fonts-dejavu-core)
if [ ${#need[@]} -gt 0 ]; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
convert=$(converter)
[ -x "$build/bin/tomosu" ] || { cmake -S "$root" -B "$build" -G Ninja >/dev/null; cmake --build "$build" -j 3; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=$display

# One picture: a fresh demo directory, the program started with ARGS, KEYS typed (xdotool
# key names), the terminal window captured.
shot() {
  local name=$1 args=$2; shift 2
  local dir="$work/$name"
  "$build/bin/mkdemo" "$dir" >/dev/null
  # shellcheck disable=SC2086
  (cd "$dir" && exec xterm $xterm_options -xrm '*allowSendEvents: true' -geometry 80x25+0+0 -fa "DejaVu Sans Mono" -fd "VL Gothic" -fs 12 -bg black -fg white \
      -title tomosu -e env LANG=C.UTF-8 "$build/bin/tomosu" $args) &
  local xt=$!
  pids+=("$xt")
  sleep 1.5
  local id
  id=$(xdotool search --pid "$xt" | head -1)
  for k in "$@"; do
    case "$k" in
      text:*) xdotool type --window "$id" --delay 50 "${k#text:}" ;;
      *) xdotool key --window "$id" "$k" ;;
    esac
    sleep 0.5
  done
  sleep 0.5
  xwd -silent -id "$id" | "$convert" xwd:- "$out/$name.png"
  kill "$xt" 2>/dev/null || true
  echo "$out/$name.png"
}

shot main-menu ""
shot card-search "" Return text:漱石 Return
shot designer "" F1
