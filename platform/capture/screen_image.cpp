/*
 * Renders the adapter's display into palette indices. scanOut copies video memory and the DAC's
 * colours in mode 0x13, and otherwise has drawCell paint the text cells one by one into an image
 * already sized for them. The blank test looks at such a rendered image rather than at the
 * characters.
 */
#include "platform/capture/screen_image.h"

#include <algorithm>

namespace pc {
namespace {

constexpr int glyphWidth = 8;
constexpr int glyphHeight = 16;
constexpr int cursorFirstLine = 14;  // the text mode's underline cursor: lines 14 and 15

void convertPalette(const Palette& dac, std::array<Rgb8, 256>& palette) {
  for (int i = 0; i < 256; ++i)
    palette[i] = {scale6To8(dac[i].red), scale6To8(dac[i].green), scale6To8(dac[i].blue)};
}

void drawCell(const VideoAdapter& adapter, int row, int column, bool cursor, ScreenImage& image) {
  const auto& cell = adapter.text().cell(row, column);
  const std::uint8_t foreground = cell.attribute & 0x0F;
  // Only three bits are used for the background, so the attribute's top bit has no effect here:
  // 0x9E draws colour 14 on colour 1.
  const std::uint8_t background = (cell.attribute >> 4) & 0x07;
  for (int line = 0; line < glyphHeight; ++line) {
    std::uint8_t bits = adapter.font().scanLine(cell.character, line);
    // The cursor replaces the glyph's last two lines with solid foreground.
    if (cursor && line >= cursorFirstLine) bits = 0xFF;
    // At a width of 640, the cell at row 1, column 2 starts at pixel 16 * 640 + 16 = 10256.
    std::uint8_t* out = &image.pixels[(row * glyphHeight + line) * image.width + column * glyphWidth];
    for (int x = 0; x < glyphWidth; ++x) out[x] = (bits & (0x80 >> x)) ? foreground : background;
  }
}

}  // namespace

std::uint8_t scale6To8(std::uint8_t component) {
  // The mask keeps the result within a byte whatever the upper two bits hold. 63 becomes 255 and
  // 32 becomes 129, rounded down.
  return static_cast<std::uint8_t>((component & 0x3F) * 255 / 63);
}

std::string paletteBytes(const std::array<Rgb8, 256>& palette) {
  std::string bytes;
  bytes.reserve(3 * palette.size());
  for (const Rgb8& colour : palette) {
    bytes.push_back(static_cast<char>(colour.red));
    bytes.push_back(static_cast<char>(colour.green));
    bytes.push_back(static_cast<char>(colour.blue));
  }
  return bytes;
}

ScreenImage scanOut(const VideoAdapter& adapter, bool cursorVisible) {
  ScreenImage image;
  if (adapter.mode() == 0x13) {
    image.width = screenColumns;
    image.height = screenRows;
    image.pixels.assign(adapter.videoMemory(), adapter.videoMemory() + frameBytes);
    convertPalette(adapter.dac().palette(), image.palette);
    return image;
  }
  image.width = TextScreen::columns * glyphWidth;
  image.height = TextScreen::rows * glyphHeight;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  // The text colours are the first 16 default registers, the EGA colours.
  convertPalette(vgaDefaultPalette(), image.palette);
  const auto& text = adapter.text();
  for (int row = 0; row < TextScreen::rows; ++row)
    for (int column = 0; column < TextScreen::columns; ++column)
      drawCell(adapter, row, column,
               cursorVisible && row == text.cursorRow() && column == text.cursorColumn(), image);
  return image;
}

// Judging by pixels, black text on black counts as blank, while spaces on a coloured background do
// not.
bool isBlankTextScreen(const VideoAdapter& adapter) {
  if (adapter.mode() == 0x13) return false;
  const ScreenImage image = scanOut(adapter);
  return std::all_of(image.pixels.begin(), image.pixels.end(),
                     [](std::uint8_t pixel) { return pixel == 0; });
}

}  // namespace pc
