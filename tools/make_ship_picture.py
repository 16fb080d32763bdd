#!/usr/bin/env python3
"""Writes shipfly/ship.bmp, the spaceship that shipfly flies, drawn here from shapes.

The picture is 100 pixels wide, nose up, in colours of the VGA's default palette (the
palette shipfly flies in): an uncompressed 8-bit bitmap whose colour table has 255
entries, so that its pixels start at byte 1074, where shipfly starts reading. Index 0 is
where the background shows; index 26 never occurs, since shipfly takes a byte 26 for the
end of the picture.

Usage: make_ship_picture.py [--output BMP]
"""

import argparse
import pathlib
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import vga_palette  # noqa: E402

WIDTH, HEIGHT = 100, 60
BACKGROUND, END_OF_PICTURE = 0, 26
SOURCE_ROOT = pathlib.Path(__file__).resolve().parent.parent

# Default palette indices.
WHITE, LIGHT_CYAN, LIGHT_GREEN, LIGHT_RED = 15, 11, 10, 12
BLUE, LIGHT_BLUE = 1, 9
GREY_20, GREY_28, GREY_40, GREY_50, GREY_56 = 22, 24, 27, 29, 30
RED, ORANGE, YELLOW, PALE_YELLOW = 40, 42, 44, 92


def mirror_x(x):
    return WIDTH - x


def mirrored(points):
    """The points and their mirror images across the centre line, as one outline."""
    return points + [(mirror_x(x), y) for x, y in reversed(points)]


def polygon(points):
    def inside(px, py):  # even-odd rule
        crossings = 0
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                crossings += 1
        return crossings % 2 == 1
    return inside


def ellipse(cx, cy, rx, ry):
    return lambda px, py: ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1


def box(left, top, right, bottom):
    return lambda px, py: left <= px < right and top <= py < bottom


def twin(shape):
    """The shape and its mirror image."""
    return lambda px, py: shape(px, py) or shape(mirror_x(px), py)


def left_half(shape):
    return lambda px, py: px < WIDTH / 2 and shape(px, py)


# What the ship is made of, drawn in this order, each over the ones before it; the
# twins are given by their left one.
def ship_shapes():
    hull = polygon(mirrored([(50, 1), (44, 12), (41, 26), (40, 50)]))
    return [
        # Flames of the two engines, hottest next to the nozzles.
        (twin(polygon([(41, 52), (48, 52), (44.5, 60)])), RED),
        (twin(polygon([(42, 52), (47, 52), (44.5, 58)])), ORANGE),
        (twin(polygon([(43, 52), (46, 52), (44.5, 55)])), YELLOW),
        # The wings, with a lighter leading stripe and guns at the tips.
        (polygon(mirrored([(44, 24), (14, 44), (6, 46), (6, 52), (44, 44)])), BLUE),
        (polygon(mirrored([(44, 28), (14, 46), (14, 48), (44, 34)])), LIGHT_BLUE),
        (twin(box(4, 38, 8, 54)), GREY_40),
        (twin(box(5, 36, 7, 38)), GREY_56),
        # The engines under the hull.
        (twin(box(40, 44, 49, 52)), GREY_28),
        (twin(box(41, 50, 48, 52)), GREY_20),
        # The hull, lit from the left, with a light on its belly.
        (hull, GREY_40),
        (left_half(hull), GREY_50),
        (polygon(mirrored([(50, 3), (46, 12), (47, 12)])), GREY_56),
        (box(41, 34, 59, 37), LIGHT_RED),
        (box(48, 40, 52, 42), PALE_YELLOW),
        # The cockpit with a glint, and the lights at the wing tips.
        (ellipse(50, 20, 4.5, 7.5), LIGHT_CYAN),
        (ellipse(48.5, 17, 1.5, 2.5), WHITE),
        (box(5, 54, 7, 56), LIGHT_GREEN),
        (box(93, 54, 95, 56), LIGHT_RED),
    ]


def draw():
    rows = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    for shape, colour in ship_shapes():
        assert colour != END_OF_PICTURE
        for y in range(HEIGHT):
            for x in range(WIDTH):
                if shape(x + 0.5, y + 0.5):  # at the pixel's centre
                    rows[y][x] = colour
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", type=pathlib.Path, default=SOURCE_ROOT / "shipfly/ship.bmp")
    args = parser.parse_args()
    rows = draw()
    args.output.write_bytes(vga_palette.bmp_file(WIDTH, list(reversed(rows)), 255))


if __name__ == "__main__":
    main()
