"""The VGA's default 256-colour palette, as platform/pc/vga_default_palette.cpp builds it,
and the two file formats the picture tools write it into.

Each colour is (red, green, blue) with 6-bit DAC components, 0 to 63.
"""

import struct
import zlib

COLOURS = 256
FIRST_BLACK_PAD = 248  # 248 to 255 are black


def _hue_block(low, step1, step2, step3, high):
    # A component is high for 9 of the 24 hues round the circle, climbs to it and falls
    # from it in three steps; blue leads, red follows 8 hues later, green 16.
    shape = [high] * 5 + [step3, step2, step1] + [low] * 9 + [step1, step2, step3] + [high] * 4
    return [(shape[(hue + 16) % 24], shape[(hue + 8) % 24], shape[hue]) for hue in range(24)]


def default_palette():
    ega = [(0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42), (42, 0, 0), (42, 0, 42),
           (42, 21, 0), (42, 42, 42), (21, 21, 21), (21, 21, 63), (21, 63, 21), (21, 63, 63),
           (63, 21, 21), (63, 21, 63), (63, 63, 21), (63, 63, 63)]
    greys = [0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63]
    blocks = [(0, 16, 31, 47, 63), (31, 39, 47, 55, 63), (45, 49, 54, 58, 63),
              (0, 7, 14, 21, 28), (14, 17, 21, 24, 28), (20, 22, 24, 26, 28),
              (0, 4, 8, 12, 16), (8, 10, 12, 14, 16), (11, 12, 13, 15, 16)]
    palette = ega + [(g, g, g) for g in greys]
    for levels in blocks:
        palette += _hue_block(*levels)
    palette += [(0, 0, 0)] * (COLOURS - len(palette))
    return palette


def to_8_bits(component):
    """A DAC component as the captures show it."""
    return component * 255 // 63


def bmp_file(width, rows, palette_colours):
    """An uncompressed 8-bit bitmap; rows bottom first, each `width` palette indices.

    The colour table holds `palette_colours` entries of the default palette, so that
    with 255 of them the pixels start at byte 1074.
    """
    assert width % 4 == 0, "rows are written without padding"
    table = b"".join(bytes((to_8_bits(b), to_8_bits(g), to_8_bits(r), 0))
                     for r, g, b in default_palette()[:palette_colours])
    pixels = b"".join(bytes(row) for row in rows)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, len(rows), 1, 8, 0, len(pixels), 2835, 2835,
                       palette_colours, 0)
    return header + info + table + pixels


def grey_png_file(width, height, values):
    """An 8-bit greyscale PNG of `values`, rows top first."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    raw = b"".join(b"\0" + bytes(values[y * width:(y + 1) * width]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
