#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/capture/screen_image.h"

namespace mode13::test {

// One frame of an animated GIF as a viewer shows it: the picture composed so far (each
// frame drawn over the one before), with the frame's own colour table, its delay and
// the rectangle it stores.
struct GifFrame {
  pc::ScreenImage image;
  int delayCs = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// Decoded with giflib, a decoder independent of the one that wrote it; throws
// std::runtime_error for a file it cannot read.
std::vector<GifFrame> decodeGifFrames(std::string_view bytes);
std::vector<GifFrame> readGifFrames(const std::string& path);

// The picture at half or double size, every pixel the nearest one's.
pc::ScreenImage scaledImage(const pc::ScreenImage& image, int width, int height);

}  // namespace mode13::test
