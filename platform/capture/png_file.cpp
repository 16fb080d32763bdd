#include "platform/capture/png_file.h"

#include <cstdint>
#include <span>
#include <vector>

#include "platform/capture/byte_order.h"
#include "platform/capture/checksums.h"
#include "platform/capture/deflate.h"

namespace pc {
namespace {

// Length, type, data, and the CRC of type and data.
void appendChunk(std::string& out, const char (&type)[5], std::string_view data) {
  appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* typeAndData = reinterpret_cast<const std::uint8_t*>(out.data() + typeAt);
  appendBigEndian32(out, crc32({typeAndData, data.size() + 4}));
}

std::string header(const ScreenImage& image) {
  std::string data;
  appendBigEndian32(data, static_cast<std::uint32_t>(image.width));
  appendBigEndian32(data, static_cast<std::uint32_t>(image.height));
  // 8 bits a pixel, indexed colour; deflate, adaptive filtering, no interlace.
  data += std::string_view("\x08\x03\x00\x00\x00", 5);
  return data;
}

// Each row after its filter type, 0: the indices as they are.
std::vector<std::uint8_t> unfilteredRows(const ScreenImage& image) {
  const auto width = static_cast<std::size_t>(image.width);
  std::vector<std::uint8_t> rows;
  rows.reserve((width + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    rows.push_back(0);
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * width);
    rows.insert(rows.end(), row, row + static_cast<std::ptrdiff_t>(width));
  }
  return rows;
}

}  // namespace

std::string indexedPng(const ScreenImage& image) {
  std::string png = "\x89PNG\r\n\x1a\n";
  appendChunk(png, "IHDR", header(image));
  appendChunk(png, "PLTE", paletteBytes(image.palette));
  appendChunk(png, "IDAT", zlibCompressed(unfilteredRows(image)));
  appendChunk(png, "IEND", {});
  return png;
}

std::string writeIndexedPng(const FileName& name, const ScreenImage& image) {
  return writeFileAtomically(name, indexedPng(image));
}

}  // namespace pc
