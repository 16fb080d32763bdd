#pragma once

#include <cstdint>

#include "engine/engine_types.h"

// What is drawn over the spring: the light marker and the 20-digit frame-rate readout.

constexpr std::uint8_t markerColour = 67;
constexpr std::uint8_t digitInk = 64;

// 4 x 5 pixel glyphs of the digits 0 to 9, rows of four palette indices; nibbles 10 to
// 15, which packed decimal never holds, draw blank cells.
struct DigitGlyph {
  std::uint8_t rows[5][4];  // each row stored as one 4-byte unit
};
extern const DigitGlyph digitGlyphs[16];

// Each of count >= 1 projected points as one pixel of colour 67 where it is nearer than
// depthBuffer; points whose offset lies outside the frame are skipped. depthBuffer is
// only read.
void drawLightMarker(std::int32_t count, const SpringVertex* points);

// The 10 packed-decimal bytes from byte 9 down to byte 0, high nibble first, as 20 opaque
// 4 x 5 cells at columns 5k to 5k + 3 of rows 0 to 4.
void drawFrameRate(const std::uint8_t digits[10]);
