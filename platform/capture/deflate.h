#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/capture/lz77_matches.h"

namespace pc {

// Bytes as a zlib stream (RFC 1950): deflate blocks (RFC 1951) of LZ77 copies and
// literals, each block in Huffman codes made for it, or deflate's fixed ones where those
// come out shorter; then the Adler-32 of the bytes. One compressor for a run of pictures
// keeps its tables from one to the next.
class ZlibCompressor {
 public:
  // Appended to `out`.
  void compress(std::span<const std::uint8_t> bytes, std::string& out);

 private:
  Lz77Matcher matcher_;
};

}  // namespace pc
