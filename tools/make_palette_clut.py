#!/usr/bin/env python3
"""Writes shipfly/default-palette-clut.png, a colour look-up table for pictures to fly.

shipfly reads a picture's bytes as indices of the VGA's default palette, whatever colour
table its file has. The table here turns any colour into the index of its nearest colour
of that palette, as a shade of grey (index 9 is grey 9 of 255). It is a level-8 Hald
table: 64 levels of each component, one for each level of the palette's 6-bit
components, ordered red fastest, then green, then blue, 512 pixels a row. Index 26 is
left out, since shipfly takes a byte 26 for the end of the picture; black is index 0,
where the background shows. Of two equally near colours the lower index is taken.

Usage: make_palette_clut.py [--output PNG]
"""

import argparse
import operator
import pathlib
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import vga_palette  # noqa: E402

LEVELS = 64
SIDE = 512
END_OF_PICTURE = 26
SOURCE_ROOT = pathlib.Path(__file__).resolve().parent.parent


def usable_colours():
    """(index, colour) of every colour a picture may use, the first index of each colour."""
    seen = set()
    for index, colour in enumerate(vga_palette.default_palette()):
        if index != END_OF_PICTURE and colour not in seen:
            seen.add(colour)
            yield index, colour


def nearest_indices():
    usable = list(usable_colours())
    # Distances kept as distance * 256 + index: the smallest sum is the nearest colour,
    # the lower index among equals.
    def distances(component):
        return [[(level - colour[component]) ** 2 << 8 for _, colour in usable]
                for level in range(LEVELS)]
    red, green, blue = distances(0), distances(1), distances(2)
    indices = [index for index, _ in usable]
    table = bytearray()
    for b in range(LEVELS):
        for g in range(LEVELS):
            green_blue = list(map(operator.add, map(operator.add, green[g], blue[b]), indices))
            for r in range(LEVELS):
                table.append(min(map(operator.add, green_blue, red[r])) & 0xFF)
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", type=pathlib.Path,
                        default=SOURCE_ROOT / "shipfly/default-palette-clut.png")
    args = parser.parse_args()
    table = nearest_indices()
    args.output.write_bytes(vga_palette.grey_png_file(SIDE, len(table) // SIDE, table))


if __name__ == "__main__":
    main()
