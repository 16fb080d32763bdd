#pragma once

#include <cstdint>
#include <string>

namespace pc {

// PNG and zlib store their numbers most significant byte first; GIF least significant first.
inline void appendBigEndian32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

inline void appendLittleEndian16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace pc
