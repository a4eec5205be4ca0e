// Takes the ancillary words off a VBI line in one of its four layouts:
//   format 0, SD: one byte a word, from byte 0;
//   format 0, HD: the odd bytes 1, 3, 5, ... (the even ones are luma blanking);
//   format 2, SD: consecutive 16-bit little-endian containers;
//   format 2, HD: every other container, from the first.
// A 10-bit word sits in bits 15..6 of its container.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrum::outputs {

// The largest packet: 255 user data words and 7 more.
inline constexpr std::size_t kMaxAncWords = 262;

struct AncLineWords {
    std::array<std::uint16_t, kMaxAncWords> words{};
    std::size_t count = 0;
    // Format 2: bits 5..0 of each container read; format 0: always true.
    std::array<bool, kMaxAncWords> containerClean{};
};

AncLineWords ReadAncLineWords(const std::uint8_t* data, std::size_t sizeBytes, std::int32_t vbiFormat, bool hd);

}  // namespace kestrum::outputs
