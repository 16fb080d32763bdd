#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pc {

// The bytes as a zlib stream (RFC 1950): deflate blocks (RFC 1951) of LZ77 copies and
// literals, each block in Huffman codes made for it, or deflate's fixed ones where those
// come out shorter; then the Adler-32 of the bytes.
std::string zlibCompressed(std::span<const std::uint8_t> bytes);

}  // namespace pc
