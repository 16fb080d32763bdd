#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pc {

// A canonical Huffman code as deflate states it: each symbol's code length, and its code
// with the bits reversed, ready to be written least significant bit first.
struct HuffmanCode {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;
};

// The optimal code for the symbols' counts with no code longer than `longest` bits (when
// it would be, the counts are flattened until it is not). A symbol of count 0 gets no code.
HuffmanCode huffmanCode(std::span<const std::uint32_t> counts, int longest);

// The canonical codes of given lengths (RFC 1951, 3.2.2), bits reversed.
std::vector<std::uint16_t> canonicalCodes(std::span<const std::uint8_t> lengths);

}  // namespace pc
