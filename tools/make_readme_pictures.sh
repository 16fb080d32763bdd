#!/usr/bin/env bash
# Makes the README's pictures in docs/ with the programs themselves, on the none display:
#   tools/make_readme_pictures.sh [build folder]      (default: the tree's build/)
# springlit and springnormal as animated GIFs (MODE13_RECORD), shipfly's dialogue and a
# flight, and shipfly's dialogue again after chargen has loaded a console font from
# Debian's console-setup-linux (MODE13_CAPTURE). The ship is shipfly/ship.bmp where the
# tree has one, else a plain placeholder drawn here.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
bin=$(realpath "${1:-$root/build}/bin")
docs=$root/docs
font=/usr/share/consolefonts/Lat15-Fixed16.psf.gz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every run on the none display, with a font memory of its own (the built-in font until
# chargen loads one).
export MODE13_DISPLAY=none XDG_STATE_HOME=$work/state
unset MODE13_KEYS MODE13_CLOCK MODE13_FRAME_MS MODE13_CAPTURE MODE13_CAPTURE_FRAMES \
  MODE13_RECORD MODE13_MEMORY_KB MODE13_MAX_FRAMES

# The spring programs: a second, 10 frames of 100 ms, as on a PC that draws 10 a second.
for program in springlit springnormal; do
  MODE13_FRAME_MS=100 MODE13_KEYS='@10{Esc down}' MODE13_RECORD="$docs/$program.gif" \
    "$bin/$program"
done

# A placeholder ship: 1074 bytes of header, then a 100-pixel-wide hull, bottom line first,
# in colours of the default palette (0 is not drawn).
placeholder_ship() {
  python3 - "$1" <<'PYTHON'
import sys
rows = []
for line in range(48):                       # from the top: a nose widening into a hull
    half = min(6 + line, 50)
    row = bytearray(100)
    for x in range(50 - half, 50 + half):
        row[x] = 15 if abs(x - 49.5) < 3 else (7 if line > 40 else 9)
    rows.append(bytes(row))
with open(sys.argv[1], "wb") as out:
    out.write(bytes(1074) + b"".join(reversed(rows)))
PYTHON
}

cd "$work"
if [ -f "$root/shipfly/ship.bmp" ]; then cp "$root/shipfly/ship.bmp" ship.bmp; else placeholder_ship ship.bmp; fi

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
