#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pc {

// One step of deflate's LZ77: a literal byte (distance 0), or a copy of `length` bytes
// (3 to 258) from `distance` bytes back (1 to 32768).
struct Lz77Symbol {
  std::uint16_t lengthOrLiteral;
  std::uint16_t distance;
};

// The bytes as literals and copies, found greedily: at each position the longest of the
// few most recent earlier ones that begin with the same four bytes.
std::vector<Lz77Symbol> lz77Symbols(std::span<const std::uint8_t> bytes);

}  // namespace pc
