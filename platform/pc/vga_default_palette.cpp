#include "platform/pc/vga_default_palette.h"

namespace pc {
namespace {

// One block of 24 hues runs round the colour circle from blue through magenta, red,
// yellow and green back to blue. Each colour component climbs from `low` to `high`
// through three steps, stays at `high`, falls back and stays at `low`: the hardware's
// blocks differ only in these five levels.
struct HueLevels {
  std::uint8_t low, step1, step2, step3, high;
};

std::uint8_t rampLevel(const HueLevels& l, int position) {
  // position 0..23 around the circle; a component is high for 9 positions of 24.
  const std::uint8_t shape[24] = {l.high,  l.high,  l.high,  l.high,  l.high,  l.step3,
                                  l.step2, l.step1, l.low,   l.low,   l.low,   l.low,
                                  l.low,   l.low,   l.low,   l.low,   l.low,   l.step1,
                                  l.step2, l.step3, l.high,  l.high,  l.high,  l.high};
  return shape[position % 24];
}

void writeHueBlock(Palette& palette, int first, const HueLevels& levels) {
  for (int hue = 0; hue < 24; ++hue) {
    // Blue is high from hue 20 round to hue 4, red 8 hues later, green 16 hues later.
    palette[first + hue] = {rampLevel(levels, hue + 16), rampLevel(levels, hue + 8),
                            rampLevel(levels, hue)};
  }
}

Palette buildDefaultPalette() {
  Palette palette{};
  const Rgb6 ega[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                        {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) palette[i] = ega[i];
  const std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) palette[16 + i] = {greys[i], greys[i], greys[i]};
  const HueLevels blocks[9] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},  // high intensity
      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},  // medium
      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},  // low
  };
  for (int b = 0; b < 9; ++b) writeHueBlock(palette, 32 + 24 * b, blocks[b]);
  return palette;  // 248 to 255 stay black
}

}  // namespace

const Palette& vgaDefaultPalette() {
  static const Palette palette = buildDefaultPalette();
  return palette;
}

}  // namespace pc
