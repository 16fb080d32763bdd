// Any file drawn at any place into an image of exactly 64000 bytes: the sanitizers see
// every byte written outside it. The first four bytes choose the left column and the
// bottom row; the rest is the file.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_file.h"
#include "shipfly/bitmap_sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::int16_t left, bottomRow;
  std::memcpy(&left, data, 2);
  std::memcpy(&bottomRow, data + 2, 2);
  const std::string& path = fuzzFile(data + 4, size - 4);
  const auto image = std::make_unique<std::uint8_t[]>(64000);
  drawBitmapSprite(left, bottomRow, path, image.get());
  return 0;
}
