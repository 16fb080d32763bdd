/*
 * Builds the bytes of an animated GIF by appending to a string: once the part that precedes all
 * frames, then for each frame a control block, an image descriptor, an optional palette and the
 * compressed pixels. Sizes, positions and delays are written in 16 bits, so callers must keep them
 * within 65535.
 */
#include "platform/capture/gif_blocks.h"

#include "platform/capture/byte_order.h"
#include "platform/capture/gif_lzw.h"

namespace pc {
namespace {

constexpr char colourTable256 = 0x07;  // 2^(7+1) entries


}  // namespace

std::string gifStart(int width, int height, const std::array<Rgb8, 256>& palette) {
  std::string out = "GIF89a";
  appendLittleEndian16(out, static_cast<std::uint32_t>(width));
  appendLittleEndian16(out, static_cast<std::uint32_t>(height));
  // A global colour table of 8-bit colours, not sorted; background 0; square pixels.
  out.push_back(static_cast<char>(0x80 | 0x70 | colourTable256));
  out.append(2, '\0');
  out += paletteBytes(palette);
  // The length is given because the text holds zero bytes, which would otherwise cut it short.
  out += std::string_view("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loops: 0, for ever
  return out;
}

void appendGifFrame(std::string& out, const ScreenImage& image, const PixelRect& rect, int delayCs,
                    bool ownPalette) {
  constexpr char leftInPlace = 1 << 2;
  out += std::string_view("\x21\xF9\x04", 3);
  out.push_back(leftInPlace);
  appendLittleEndian16(out, static_cast<std::uint32_t>(delayCs));
  out.append(2, '\0');  // no transparent colour; the block's end
  out.push_back(0x2C);
  appendLittleEndian16(out, static_cast<std::uint32_t>(rect.x));
  appendLittleEndian16(out, static_cast<std::uint32_t>(rect.y));
  appendLittleEndian16(out, static_cast<std::uint32_t>(rect.width));
  appendLittleEndian16(out, static_cast<std::uint32_t>(rect.height));
  out.push_back(ownPalette ? static_cast<char>(0x80 | colourTable256) : '\0');
  if (ownPalette) out += paletteBytes(image.palette);
  // The rectangle is read in place, its rows a full picture width apart: in a picture 100 wide,
  // one at x 5, y 2 starts at pixel 205.
  const auto stride = static_cast<std::size_t>(image.width);
  appendGifImageData(out, {&image.pixels[rect.y * stride + rect.x], stride, rect.width, rect.height});
}

}  // namespace pc
