// Our PNG and GIF encoders, read back by libpng and giflib: pictures of every shape the
// compressors treat differently, the checksums against their published values, and the
// rectangle a GIF frame stores.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture/changed_rect.h"
#include "platform/capture/checksums.h"
#include "platform/capture/gif_blocks.h"
#include "platform/capture/png_file.h"
#include "tests/support/gif_frames.h"
#include "tests/support/indexed_png.h"

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Picture {
  const char* what;
  pc::ScreenImage image;
};

pc::ScreenImage blank(int width, int height) {
  pc::ScreenImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  for (int i = 0; i < 256; ++i)
    image.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7),
                        static_cast<std::uint8_t>(255 - i)};
  return image;
}

template <typename Pixel>
pc::ScreenImage drawn(int width, int height, Pixel pixel) {
  pc::ScreenImage image = blank(width, height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixel(i);
  return image;
}

std::uint8_t noise(std::size_t i) { return static_cast<std::uint8_t>((i * 2654435761u) >> 13); }

// Solid (all copies), noise (all literals, and GIF's code table full again and again),
// stripes and a pattern that repeats from further back than deflate's 32 KB window, and
// sizes with an odd last row.
std::vector<Picture> pictures() {
  return {
      {"one pixel", drawn(1, 1, [](std::size_t) { return 7; })},
      {"solid 320x200", drawn(320, 200, [](std::size_t) { return 3; })},
      {"noise 320x200", drawn(320, 200, noise)},
      {"noise 640x400", drawn(640, 400, noise)},
      {"stripes 317x13", drawn(317, 13, [](std::size_t i) { return (i / 5) % 4 * 60; })},
      {"rows repeating from 40000 bytes back", drawn(400, 300, [](std::size_t i) { return noise(i % 40000); })},
      {"short runs of every index", drawn(320, 200, [](std::size_t i) { return (i / 3) * 11 % 256; })},
  };
}

TEST(PngEncoder, EveryPictureReadsBackWithLibpng) {
  for (const Picture& picture : pictures()) {
    const pc::ScreenImage back = mode13::test::decodeIndexedPng(pc::indexedPng(picture.image));
    EXPECT_EQ(back.width, picture.image.width) << picture.what;
    EXPECT_EQ(back.height, picture.image.height) << picture.what;
    EXPECT_TRUE(back.pixels == picture.image.pixels) << picture.what;
    EXPECT_TRUE(back.palette == picture.image.palette) << picture.what;
  }
}

TEST(PngEncoder, CompressesWhatRepeats) {
  // The chunks and the palette take 837 bytes; a solid screen adds some 400 (zlib's
  // default level: 429), as literals alone it would be 8000.
  EXPECT_LT(pc::indexedPng(drawn(320, 200, [](std::size_t) { return 3; })).size(), 1400u);
  const std::size_t noisy = pc::indexedPng(drawn(320, 200, noise)).size();
  EXPECT_LT(noisy, 64000u + 200 + 1200);  // no more than a little over the pixels
}

TEST(GifEncoder, EveryPictureReadsBackWithGiflib) {
  for (const Picture& picture : pictures()) {
    const pc::ScreenImage& image = picture.image;
    std::string gif = pc::gifStart(image.width, image.height, image.palette);
    pc::appendGifFrame(gif, image, {0, 0, image.width, image.height}, 4, false);
    gif.push_back(pc::gifTrailer);
    const auto frames = mode13::test::decodeGifFrames(gif);
    ASSERT_EQ(frames.size(), 1u) << picture.what;
    EXPECT_EQ(frames[0].delayCs, 4) << picture.what;
    EXPECT_TRUE(frames[0].image.pixels == image.pixels) << picture.what;
    EXPECT_TRUE(frames[0].image.palette == image.palette) << picture.what;
  }
}

TEST(Checksums, MatchTheirPublishedValues) {
  EXPECT_EQ(pc::crc32(bytesOf("123456789")), 0xCBF43926u);
  EXPECT_EQ(pc::crc32(bytesOf("")), 0u);
  EXPECT_EQ(pc::adler32(bytesOf("Wikipedia")), 0x11E60398u);
  // Carried on in pieces, the same as at once, across the eight-byte steps and the
  // reductions of the sums.
  std::string longer(100000, '\xFF');
  for (std::size_t i = 0; i < longer.size(); i += 7) longer[i] = static_cast<char>(i);
  const auto all = bytesOf(longer);
  EXPECT_EQ(pc::crc32(all.subspan(3), pc::crc32(all.first(3))), pc::crc32(all));
  EXPECT_EQ(pc::adler32(all.subspan(5555), pc::adler32(all.first(5555))), pc::adler32(all));
  EXPECT_EQ(pc::adler32(all), 0x3AFD5F33u);  // as zlib computes them
  EXPECT_EQ(pc::crc32(all), 0x8DFDFEADu);
}

TEST(ChangedRect, HoldsTheChangedColoursNotTheChangedIndices) {
  pc::ScreenImage before = blank(320, 200);
  before.palette[9] = before.palette[0];  // index 9 is black too
  pc::ScreenImage after = before;
  after.pixels[10 * 320 + 20] = 9;  // the same colour
  after.pixels[50 * 320 + 100] = 5;
  after.pixels[60 * 320 + 90] = 6;
  EXPECT_EQ(pc::changedRect(before, after), (pc::PixelRect{90, 50, 11, 11}));
  EXPECT_EQ(pc::changedRect(before, before), (pc::PixelRect{0, 0, 0, 0}));
  // New colours for an index: where it is shown, and only there.
  pc::ScreenImage recoloured = after;
  recoloured.palette[5] = {1, 2, 3};
  EXPECT_EQ(pc::changedRect(after, recoloured), (pc::PixelRect{100, 50, 1, 1}));
  recoloured.palette[200] = {1, 2, 3};  // shown nowhere
  EXPECT_EQ(pc::changedRect(after, recoloured), (pc::PixelRect{100, 50, 1, 1}));
}

}  // namespace
