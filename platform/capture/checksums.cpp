#include "platform/capture/checksums.h"

#include <algorithm>
#include <array>

namespace pc {
namespace {

// Eight tables: table[k][b] is the CRC of byte b followed by k zero bytes, so that eight
// bytes are folded in at a time.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables makeCrcTables() {
  CrcTables tables{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t crc = b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    tables[0][b] = crc;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t b = 0; b < 256; ++b)
      tables[k][b] = (tables[k - 1][b] >> 8) ^ tables[0][tables[k - 1][b] & 0xFF];
  return tables;
}

constexpr CrcTables crcTables = makeCrcTables();

std::uint32_t littleEndian32(const std::uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  const auto& t = crcTables;
  crc = ~crc;
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; left -= 8, at += 8) {
    const std::uint32_t low = littleEndian32(at) ^ crc, high = littleEndian32(at + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; left > 0; --left, ++at) crc = (crc >> 8) ^ t[0][(crc ^ *at) & 0xFF];
  return ~crc;
}

// Over a block of n bytes x[0..n), a grows by the sum of the bytes and b by n times a
// plus the sum of (n - i) x[i]: sums of independent products of 16-bit numbers, which the
// compiler can take several at a time. Nothing overflows before the sums are reduced: in
// a block, 255 n (n + 1) / 2 < 2^31; after the blocks, fewer than 5553 bytes.
std::uint32_t adler32(std::span<const std::uint8_t> bytes, std::uint32_t adler) {
  constexpr std::uint32_t modulus = 65521;
  constexpr int block = 4000;
  std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
  const std::uint8_t* x = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= block; left -= block, x += block) {
    std::int32_t sum = 0, weighted = 0;
    for (int i = 0; i < block; ++i) {
      sum += x[i];
      weighted += static_cast<std::int16_t>(block - i) * static_cast<std::int16_t>(x[i]);
    }
    b = (b + block * a + static_cast<std::uint32_t>(weighted)) % modulus;
    a = (a + static_cast<std::uint32_t>(sum)) % modulus;
  }
  for (; left > 0; --left, ++x) {
    a += *x;
    b += a;
  }
  return (b % modulus) << 16 | a % modulus;
}

}  // namespace pc
