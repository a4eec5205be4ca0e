// PackAncPacket10 against exactly sized image and word buffers: it writes the
// whole packet or nothing, and every word it writes follows SMPTE ST 291.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::fuzz {

// `image` is the fuzzed 8-bit packet image, of any length; the check copies
// what the encoder may read into a buffer of exactly that size.
void CheckPackAncPacket(const std::uint8_t* image, std::size_t imageBytes, std::int32_t availableWords,
                        std::int32_t stride);

}  // namespace kestrum::fuzz
