#pragma once

#include <cstdint>
#include <span>

namespace pc {

// The CRC-32 of PNG chunks and gzip (reflected, polynomial 0xEDB88320), carried on from
// `crc` (0 to start).
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// The Adler-32 of zlib streams, carried on from `adler` (1 to start).
std::uint32_t adler32(std::span<const std::uint8_t> bytes, std::uint32_t adler = 1);

}  // namespace pc
