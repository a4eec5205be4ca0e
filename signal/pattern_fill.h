// Fills memory with a repeated byte pattern in a few block copies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::signal {

// Writes `repeatCount` copies of the `patternBytes`-byte pattern back to back
// at `destination` (any alignment). The pattern is written once and then the
// filled part is doubled with memcpy, so a run of n copies costs about
// log2(n) block copies instead of n small stores. The pattern must not
// overlap the destination. Nothing is written when either count is 0.
void FillRepeated(std::uint8_t* destination, const std::uint8_t* pattern, std::size_t patternBytes,
                  std::size_t repeatCount);

}  // namespace kestrum::signal
