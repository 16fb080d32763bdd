#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/video_adapter.h"

namespace pc {

struct Rgb8 {
  std::uint8_t red, green, blue;
  bool operator==(const Rgb8&) const = default;
};

// What the adapter scans out, as an indexed picture: mode 0x13 as 320x200 through the
// DAC; the text mode as 640x400, 8x16 cells drawn from font memory in the 16 text
// colours. The palette's 6-bit components are scaled to 8 bits.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height palette indices
  std::array<Rgb8, 256> palette{};
};

std::uint8_t scale6To8(std::uint8_t component);

// The palette as PNG and GIF store it: red, green and blue bytes, entry after entry.
std::string paletteBytes(const std::array<Rgb8, 256>& palette);

// `cursorVisible` draws the text cursor (the blink phase is the host's).
ScreenImage scanOut(const VideoAdapter& adapter, bool cursorVisible = false);

// The text mode with nothing visible on it (every pixel the black background, the cursor
// aside): the screen a program leaves when it clears it on its way out.
bool isBlankTextScreen(const VideoAdapter& adapter);

}  // namespace pc
