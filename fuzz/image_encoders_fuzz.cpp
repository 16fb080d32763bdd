// Pictures of any size and content through our PNG and GIF encoders, decoded again by
// libpng and giflib: each must give back exactly the pixels and colours put in. The
// input's first bytes choose the size and how the pixels repeat; the rest are the
// palette's colours and the pixels, taken round and round.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/capture/changed_rect.h"
#include "platform/capture/gif_blocks.h"
#include "platform/capture/png_file.h"
#include "tests/support/gif_frames.h"
#include "tests/support/indexed_png.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t next() { return size ? data[at++ % size] : 0; }
};

// Runs of one index, each of a length the input gives (1 to 256), or raw indices.
pc::ScreenImage picture(Input& input, int width, int height, bool runs) {
  pc::ScreenImage image;
  image.width = width;
  image.height = height;
  for (pc::Rgb8& colour : image.palette) colour = {input.next(), input.next(), input.next()};
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < image.pixels.size();) {
    const std::uint8_t index = input.next();
    const std::size_t run = runs ? input.next() + 1u : 1u;
    for (std::size_t k = 0; k < run && i < image.pixels.size(); ++k) image.pixels[i++] = index;
  }
  return image;
}

void expectSame(const pc::ScreenImage& got, const pc::ScreenImage& wanted) {
  if (got.width != wanted.width || got.height != wanted.height || got.pixels != wanted.pixels ||
      got.palette != wanted.palette)
    std::abort();
}

// A second picture over the first: a rectangle of it redrawn, some colours changed.
pc::ScreenImage changed(const pc::ScreenImage& first, Input& input) {
  pc::ScreenImage second = first;
  const int x = input.next() % first.width, y = input.next() % first.height;
  const int width = 1 + input.next() % (first.width - x), height = 1 + input.next() % (first.height - y);
  for (int row = y; row < y + height; ++row)
    for (int column = x; column < x + width; ++column)
      second.pixels[static_cast<std::size_t>(row) * first.width + column] = input.next();
  if (input.next() & 1) second.palette[input.next()] = {input.next(), input.next(), input.next()};
  return second;
}

void checkGif(const pc::ScreenImage& first, const pc::ScreenImage& second) {
  std::string gif = pc::gifStart(first.width, first.height, first.palette);
  pc::appendGifFrame(gif, first, {0, 0, first.width, first.height}, 2, false);
  pc::PixelRect rect = pc::changedRect(first, second);
  if (rect.width == 0) rect = {0, 0, 1, 1};
  pc::appendGifFrame(gif, second, rect, 3, second.palette != first.palette);
  gif.push_back(pc::gifTrailer);
  const auto frames = mode13::test::decodeGifFrames(gif);
  if (frames.size() != 2 || frames[0].delayCs != 2 || frames[1].delayCs != 3) std::abort();
  expectSame(frames[0].image, first);
  // As a viewer shows it: the first frame's colours, the rectangle drawn over them in the
  // second's.
  const mode13::test::GifFrame& over = frames[1];
  if (over.x != rect.x || over.y != rect.y || over.width != rect.width || over.height != rect.height)
    std::abort();
  for (int y = 0; y < second.height; ++y)
    for (int x = 0; x < second.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * second.width + x;
      const bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
      const pc::Rgb8 shown = inside ? over.image.palette[over.image.pixels[i]] : first.palette[first.pixels[i]];
      if (shown != second.palette[second.pixels[i]]) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const int width = 1 + (data[0] | (data[1] & 3) << 8);   // 1 to 1024
  const int height = 1 + (data[2] | (data[3] & 1) << 8);  // 1 to 512
  const bool runs = data[4] & 1;
  Input input{data + 5, size - 5};
  const pc::ScreenImage first = picture(input, width, height, runs);
  expectSame(mode13::test::decodeIndexedPng(pc::indexedPng(first)), first);
  checkGif(first, changed(first, input));
  return 0;
}
