/*
 * Draws on one-byte-per-pixel images the caller passes in and keeps no state of its own.
 * buildBackground works through plotPixel and takes its colours from the shared random sequence,
 * so each call moves that sequence on.
 */
#include "shipfly/screen_buffers.h"

#include <cstring>

#include "platform/pc/frame_buffer.h"
#include "shipfly/random_source.h"

namespace {
constexpr std::int16_t horizonRow = 100;
constexpr std::uint8_t horizonColour = 9;
}  // namespace

void plotPixel(std::int16_t x, std::int16_t y, std::uint8_t colour, std::uint8_t* target) {
  // y * 320 as y * 256 + y * 64: two shifts and two additions, all modulo 65536.
  const auto row = static_cast<std::uint16_t>(y);
  // With x = -1 and y = 1 the sum wraps to 319, the last pixel of row 0; with x = 0 and y = -1 it
  // is 65216, which the check below drops.
  const auto place = static_cast<std::uint16_t>(static_cast<std::uint16_t>(row << 8) +
                                                static_cast<std::uint16_t>(row << 6) +
                                                static_cast<std::uint16_t>(x));
  if (place < pc::frameBytes) target[place] = colour;
}

void copyFrame(const std::uint8_t* source, std::uint8_t* target) {
  for (int offset = 0; offset < pc::frameBytes; offset += 2) {
    std::uint16_t word;
    // memcpy keeps the word access valid whatever the alignment of the two images.
    std::memcpy(&word, source + offset, sizeof word);
    std::memcpy(target + offset, &word, sizeof word);
  }
}

void clearFrame(std::uint8_t colour, std::uint8_t* target) {
  std::memset(target, colour, pc::frameBytes);
}

void buildBackground(std::uint8_t* target) {
  for (std::int16_t y = 0; y < pc::screenRows; ++y)
    for (std::int16_t x = 0; x < pc::screenColumns; ++x) plotPixel(x, y, nextRandomColour(), target);
  for (std::int16_t x = 0; x < pc::screenColumns; ++x) plotPixel(x, horizonRow, horizonColour, target);
}
