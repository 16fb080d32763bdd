#include "engine/overlays.h"

#include <cstring>

#include "engine/engine_state.h"
#include "engine/exact_math.h"
#include "platform/pc/frame_buffer.h"

namespace {

constexpr int glyphRows = 5;
constexpr int cellPitch = 5;

constexpr const char* digitPictures[10][glyphRows] = {
    {".XX.", "X..X", "X..X", "X..X", ".XX."}, {"..X.", ".XX.", "..X.", "..X.", "..X."},
    {".XX.", "X..X", "..X.", ".X..", "XXXX"}, {"XXX.", "...X", ".XX.", "...X", "XXX."},
    {"..XX", ".X.X", "XXXX", "...X", "...X"}, {"XXXX", "X...", "XXX.", "...X", "XXX."},
    {".XX.", "X...", "XXX.", "X..X", ".XX."}, {"XXX.", "..X.", "..X.", "..X.", "..X."},
    {".XX.", "X..X", ".XX.", "X..X", ".XX."}, {".XX.", "X..X", ".XXX", "...X", "..X."},
};

constexpr DigitGlyph glyphOf(int digit) {
  DigitGlyph glyph{};
  for (int row = 0; row < glyphRows; ++row)
    for (int column = 0; column < 4; ++column)
      glyph.rows[row][column] = digitPictures[digit][row][column] == 'X' ? digitInk : 0;
  return glyph;
}

void drawCell(int cell, int nibble) {
  std::uint8_t* origin = frameBuffer + cell * cellPitch;
  for (int row = 0; row < glyphRows; ++row)
    std::memcpy(origin + row * pc::screenColumns, digitGlyphs[nibble].rows[row], 4);
}

}  // namespace

const DigitGlyph digitGlyphs[16] = {glyphOf(0), glyphOf(1), glyphOf(2), glyphOf(3), glyphOf(4),
                                    glyphOf(5), glyphOf(6), glyphOf(7), glyphOf(8), glyphOf(9)};

void drawLightMarker(std::int32_t count, const SpringVertex* points) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t depth = roundScaledToInt32(points[i].z, 65536);
    const std::int64_t row = roundToInt32(points[i].y);
    const std::int64_t column = roundToInt32(points[i].x);
    const std::int64_t offset = row * pc::screenColumns + column;
    if (offset < 0 || offset >= pc::frameBytes) continue;
    if (depth < depthBuffer[offset]) frameBuffer[offset] = markerColour;
  }
}

void drawFrameRate(const std::uint8_t digits[10]) {
  int cell = 0;
  for (int byte = 9; byte >= 0; --byte) {
    drawCell(cell++, digits[byte] >> 4);
    drawCell(cell++, digits[byte] & 0x0F);
  }
}
