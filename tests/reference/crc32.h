// CRC-32 as zlib's crc32() computes it (IEEE 802.3: reflected polynomial
// 0xEDB88320, initial value and final XOR all ones), so a reference line's
// checksum can be checked with any common tool.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::testing {

// The CRC of `size` bytes at `data`, continuing from `crc` (0 to start):
// Crc32(b, nb, Crc32(a, na)) is the CRC of a followed by b. Null data with a
// size of 0 gives `crc` back.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace kestrum::testing
