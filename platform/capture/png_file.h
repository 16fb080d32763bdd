#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/deflate.h"
#include "platform/capture/screen_image.h"
#include "platform/posix/atomic_file.h"

namespace pc {

// Images as 8-bit indexed PNGs with their 256-entry palettes: no filter, one zlib stream
// in one IDAT chunk. One encoder for a run of pictures keeps its tables and buffers.
class PngEncoder {
 public:
  // Valid until the next call.
  const std::string& encode(const ScreenImage& image);

 private:
  std::vector<std::uint8_t> rows_;
  std::string data_, png_;
  ZlibCompressor zlib_;
};

// One picture as a PNG.
std::string indexedPng(const ScreenImage& image);

// One picture as a PNG file, written whole or not at all (AtomicFileError when it cannot
// be written). Returns the path it was given.
std::string writeIndexedPng(const FileName& name, const ScreenImage& image);

}  // namespace pc
