#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct Rgb6 {  // one DAC register, components 0 to 63
  std::uint8_t red, green, blue;
  bool operator==(const Rgb6&) const = default;
};

using Palette = std::array<Rgb6, 256>;

// The palette a VGA's mode set loads for 256-colour mode: the 16 EGA colours, 16 greys,
// then 24 hues at three saturations in each of three intensities, then 8 black.
const Palette& vgaDefaultPalette();

}  // namespace pc
