#pragma once

#include <cstdint>

// Drawing on 320x200 images in the layout of video memory: video memory itself and the
// off-screen images ("virtual screens") alike. Coordinates are 16-bit, and a pixel's
// place x + 320 * y is formed modulo 65536, as a 16-bit program forms it.

// Writes colour at place (x + 320 * y) mod 65536 of target, without clipping. Places
// 64000 to 65535 lie past the image's end and write nothing.
void plotPixel(std::int16_t x, std::int16_t y, std::uint8_t colour, std::uint8_t* target);

// Copies all 64000 bytes, from the first upwards, as 16-bit words.
void copyFrame(const std::uint8_t* source, std::uint8_t* target);

void clearFrame(std::uint8_t colour, std::uint8_t* target);

// Random colours row by row from the top, each row from left to right, then the
// horizon line: row 100 in colour 9.
void buildBackground(std::uint8_t* target);
