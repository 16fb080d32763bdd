#!/usr/bin/env bash
# Makes the README's pictures in docs/ with the programs themselves, on the none display:
#   tools/make_readme_pictures.sh [build folder]      (default: the tree's build/)
# springlit and springnormal as animated GIFs (MODE13_RECORD), shipfly's dialogue and a
# flight, and shipfly's dialogue again after chargen has loaded a console font from
# Debian's console-setup-linux (MODE13_CAPTURE). The ship is the project's own,
# shipfly/ship.bmp.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
bin=$(realpath "${1:-$root/build}/bin")
docs=$root/docs
font=/usr/share/consolefonts/Lat15-VGA16.psf.gz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every run on the none display, with a font memory of its own (the built-in font until
# chargen loads one).
export MODE13_DISPLAY=none XDG_STATE_HOME=$work/state
unset MODE13_KEYS MODE13_CLOCK MODE13_FRAME_MS MODE13_CAPTURE MODE13_CAPTURE_FRAMES \
  MODE13_RECORD MODE13_MEMORY_KB MODE13_MAX_FRAMES

# The spring programs at the rate the README suggests for them (MODE13_FPS=35): 45 frames
# of 29 ms, each one frame of the GIF, as on a PC that draws about 35 a second. The
# readout shows its count from the 36th frame on, once the first second has passed.
for program in springlit springnormal; do
  MODE13_FRAME_MS=29 MODE13_KEYS='@45{Esc down}' MODE13_RECORD="$docs/$program.gif" \
    "$bin/$program"
done

cd "$work"
cp "$root/shipfly/ship.bmp" ship.bmp

# shipfly waiting on its dialogue for the key that starts the flights: the run ends there
# (exit code 124, a key that the script will never send) and its final screen is the
# picture.
dialogue() {
  local status=0
  MODE13_KEYS="ship.bmp{Enter}" MODE13_CAPTURE="$work/$1" "$bin/shipfly" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 124 ] || { echo "shipfly's dialogue ended with $status" >&2; exit 1; }
  cp "$work/$1/final.png" "$2"
}

dialogue dialogue "$docs/shipfly-dialogue.png"
# The third flight, half way up (the first two end on keys already typed).
MODE13_KEYS='ship.bmp{Enter}{Space}xy@130z' MODE13_CAPTURE="$work/flight" \
  MODE13_CAPTURE_FRAMES=110 "$bin/shipfly" >/dev/null
cp "$work/flight/frame_00110.png" "$docs/shipfly-flight.png"

# chargen's font stays for the next program: the same dialogue in another console font.
gzip -dc "$font" | tail -c +5 | head -c 4096 >font.raw
"$bin/chargen" font.raw
dialogue dialogue-font "$docs/chargen-font.png"

ls -l "$docs"/springlit.gif "$docs"/springnormal.gif "$docs"/shipfly-*.png "$docs"/chargen-font.png
