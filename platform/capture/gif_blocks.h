#pragma once

#include <array>
#include <string>

#include "platform/capture/screen_image.h"

namespace pc {

struct PixelRect {
  int x, y, width, height;
  bool operator==(const PixelRect&) const = default;
};

// The blocks of an animated GIF (GIF89a), in the order they are written.

// The header, the logical screen of this size with the palette as its global colour
// table, and the application extension that loops the animation for ever.
std::string gifStart(int width, int height, const std::array<Rgb8, 256>& palette);

// One frame: its graphic control (left in place for the next to draw over, shown for
// `delayCs` hundredths of a second, 0 to 65535), and the image of the rectangle's pixels,
// with the image's palette as its own colour table where `ownPalette`.
void appendGifFrame(std::string& out, const ScreenImage& image, const PixelRect& rect, int delayCs,
                    bool ownPalette);

inline constexpr char gifTrailer = 0x3B;

}  // namespace pc
