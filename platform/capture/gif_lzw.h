#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// Indices of 8 bits in rows: `width` of them from each of `height` rows, `stride` apart.
struct PixelRows {
  const std::uint8_t* first;
  std::size_t stride;
  int width, height;
};

// A GIF image's data: the minimum code size (8), then the pixels in GIF's variable-length
// LZW codes (9 to 12 bits, a clear code first and whenever the table of 4096 codes is
// full, an end code last) in sub-blocks of at most 255 bytes, and the empty block.
void appendGifImageData(std::string& out, const PixelRows& pixels);

}  // namespace pc
