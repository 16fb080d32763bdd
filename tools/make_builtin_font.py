#!/usr/bin/env python3
"""Writes platform/pc/builtin_font.cpp, the emulated video adapter's built-in 8x16 font.

Source: Terminus Font, 8x16 normal weight, as the console fonts FullGreek-Terminus16 and
Lat15-Terminus16 of the Debian package console-setup-linux (built there from the Terminus
BDF fonts). Copyright (c) 2010 Dimitar Toshkov Zhekov, licensed under the SIL Open Font
License, Version 1.1; the notice and licence text are copied from the package's font
copyright file into the generated file.

The glyphs are picked through the PSF Unicode tables: code c gets the glyph of the
character that the standard code page 437 graphic mapping assigns to c, read from the
table in platform/pc/cp437.cpp so that the font and the text conversions cannot disagree.
The first font that has the character supplies it. The 512-glyph FullGreek set comes
first because the 256-glyph sets stand in look-alikes for what they leave out (a single
line for a double one); Lat15 adds the Latin letters FullGreek lacks. Code 0 and any
character no font has get a blank glyph; those codes are listed on standard error.

Usage: make_builtin_font.py [--font PSF]... [--licence COPYRIGHT] [--output CPP]
"""

import argparse
import gzip
import pathlib
import re
import struct
import sys

GLYPH_ROWS = 16
GLYPH_COUNT = 256
SOURCE_ROOT = pathlib.Path(__file__).resolve().parent.parent
CONSOLE_FONTS = pathlib.Path("/usr/share/consolefonts")
DEFAULT_FONTS = ["FullGreek-Terminus16.psf.gz", "Lat15-Terminus16.psf.gz"]


def read_cp437_table(cp437_cpp):
    text = cp437_cpp.read_text()
    match = re.search(r"unicodeOfCode = \{(.*?)\};", text, re.S)
    if not match:
        sys.exit(f"{cp437_cpp}: table unicodeOfCode not found")
    body = re.sub(r"//[^\n]*", "", match.group(1))
    table = [int(value, 16) for value in re.findall(r"0x([0-9A-Fa-f]+)", body)]
    if len(table) != GLYPH_COUNT:
        sys.exit(f"{cp437_cpp}: {len(table)} entries in unicodeOfCode, expected 256")
    return table


def parse_psf1_table(data, glyph_count):
    """Per glyph a list of single characters; 0xFFFE starts sequences, 0xFFFF ends."""
    characters = []
    values = struct.unpack_from(f"<{len(data) // 2}H", data)
    position = 0
    for _ in range(glyph_count):
        singles = []
        in_sequences = False
        while values[position] != 0xFFFF:
            if values[position] == 0xFFFE:
                in_sequences = True
            elif not in_sequences:
                singles.append(values[position])
            position += 1
        position += 1
        characters.append(singles)
    return characters


def parse_psf2_table(data, glyph_count):
    """Per glyph a list of single characters in UTF-8; 0xFE starts sequences, 0xFF ends."""
    characters = []
    entries = data.split(b"\xff")
    for entry in entries[:glyph_count]:
        singles = entry.split(b"\xfe")[0].decode("utf-8")
        characters.append([ord(c) for c in singles])
    return characters


def read_psf(path):
    """Returns (width, height, glyph bitmaps, per-glyph character lists)."""
    data = path.read_bytes()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        width, header_size = 8, 4
        glyph_count = 512 if mode & 0x01 else 256
        has_table = mode & 0x06
        glyph_bytes = height
    elif data[:4] == b"\x72\xb5\x4a\x86":
        (_, header_size, flags, glyph_count, glyph_bytes, height,
         width) = struct.unpack_from("<7I", data, 4)
        has_table = flags & 0x01
    else:
        sys.exit(f"{path}: not a PSF font")
    if not has_table:
        sys.exit(f"{path}: the font has no Unicode table")
    glyphs_end = header_size + glyph_count * glyph_bytes
    glyphs = [data[header_size + i * glyph_bytes:header_size + (i + 1) * glyph_bytes]
              for i in range(glyph_count)]
    parse_table = parse_psf1_table if data[:2] == b"\x36\x04" else parse_psf2_table
    return width, height, glyphs, parse_table(data[glyphs_end:], glyph_count)


def read_licence(copyright_path):
    """The Terminus section of the Debian font copyright file, notice and licence."""
    data = copyright_path.read_bytes()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    text = data.decode("utf-8")
    start = text.find("Terminus Font is licensed")
    if start < 0:
        sys.exit(f"{copyright_path}: no Terminus Font licence")
    end = text.find("\n== ", start)
    return text[start:end if end >= 0 else len(text)].rstrip().splitlines()


def glyphs_by_character(font_paths):
    """The glyph of each character, from the first font that has it."""
    glyph_of_character = {}
    for path in font_paths:
        width, height, glyphs, characters = read_psf(path)
        if (width, height) != (8, GLYPH_ROWS):
            sys.exit(f"{path}: {width}x{height} glyphs, expected 8x16")
        for glyph, singles in zip(glyphs, characters):
            for character in singles:
                glyph_of_character.setdefault(character, glyph)
    return glyph_of_character


def build_font(cp437, glyph_of_character):
    blank = bytes(GLYPH_ROWS)
    font, missing = [], []
    for code, character in enumerate(cp437):
        glyph = glyph_of_character.get(character) if code else blank
        if glyph is None:
            missing.append(code)
        font.append(glyph or blank)
    return font, missing


def write_cpp(output, font, licence, font_names):
    lines = [
        "// Generated by tools/make_builtin_font.py; do not edit.",
        f"// Fonts read: {', '.join(font_names)}.",
        "//",
        "// The video adapter's built-in 8x16 font in code page 437 order, glyphs from",
        "// Terminus Font (Debian package console-setup-linux). Its notice and licence:",
        "//",
    ]
    lines += [f"//   {line}".rstrip() for line in licence]
    lines += [
        "",
        '#include "platform/pc/builtin_font.h"',
        "",
        "namespace pc {",
        "",
        "const std::uint8_t builtinFont[4096] = {",
    ]
    for code, glyph in enumerate(font):
        rows = ", ".join(f"0x{row:02X}" for row in glyph)
        lines.append(f"    {rows},  // 0x{code:02X}")
    lines += ["};", "", "}  // namespace pc", ""]
    output.write_text("\n".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", type=pathlib.Path, action="append",
                        help="a PSF font; repeat to fill gaps in order")
    parser.add_argument("--licence", type=pathlib.Path,
                        default="/usr/share/doc/console-setup-linux/copyright.fonts.gz")
    parser.add_argument("--output", type=pathlib.Path,
                        default=SOURCE_ROOT / "platform" / "pc" / "builtin_font.cpp")
    args = parser.parse_args()

    fonts = args.font or [CONSOLE_FONTS / name for name in DEFAULT_FONTS]
    cp437 = read_cp437_table(SOURCE_ROOT / "platform" / "pc" / "cp437.cpp")
    font, missing = build_font(cp437, glyphs_by_character(fonts))
    write_cpp(args.output, font, read_licence(args.licence), [f.name for f in fonts])
    if missing:
        print("blank, not in the font: " + " ".join(f"0x{c:02X}" for c in missing),
              file=sys.stderr)


if __name__ == "__main__":
    main()
