/*
 * Assembles a picture as a PNG held in memory, chunk by chunk in the order the format asks for.
 * The encoder's buffers are refilled by each call, while the two free functions use a fresh
 * encoder for one picture, the second handing the bytes to the atomic file writer.
 */
#include "platform/capture/png_file.h"

#include <algorithm>
#include <span>

#include "platform/capture/byte_order.h"
#include "platform/capture/checksums.h"

namespace pc {
namespace {

// Length, type, data, and the CRC of type and data.
void appendChunk(std::string& out, const char (&type)[5], std::string_view data) {
  // The length counts the data alone, but the CRC also covers the four type bytes. Their place is
  // kept as an offset because appending may move the string's buffer.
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
void unfilteredRows(const ScreenImage& image, std::vector<std::uint8_t>& rows) {
  const auto width = static_cast<std::size_t>(image.width);
  // A row takes one byte more than its width: 320x200 fills 64200 bytes, and row 1 starts at 321.
  rows.resize((width + 1) * image.height);
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    rows[y * (width + 1)] = 0;
    std::copy_n(&image.pixels[y * width], width, &rows[y * (width + 1) + 1]);
  }
}

}  // namespace

const std::string& PngEncoder::encode(const ScreenImage& image) {
  png_.assign("\x89PNG\r\n\x1a\n");
  appendChunk(png_, "IHDR", header(image));
  appendChunk(png_, "PLTE", paletteBytes(image.palette));
  unfilteredRows(image, rows_);
  data_.clear();
  zlib_.compress(rows_, data_);
  appendChunk(png_, "IDAT", data_);
  appendChunk(png_, "IEND", {});
  return png_;
}

// The result is copied out before the temporary encoder, which owns the string, is destroyed.
std::string indexedPng(const ScreenImage& image) { return PngEncoder().encode(image); }

std::string writeIndexedPng(const FileName& name, const ScreenImage& image) {
  return writeFileAtomically(name, indexedPng(image));
}

}  // namespace pc
