// Byte-order helpers for building wire data at any byte address.
//
// The output library takes 16-bit words little-endian and SCTE 104 fields are
// big-endian; these helpers store bytes one by one, so the result does not
// depend on the host's byte order or on the alignment of the destination.
#pragma once

#include <cstdint>

namespace kestrum::signal {

inline void StoreLe16(std::uint8_t* destination, std::uint16_t value) {
    destination[0] = static_cast<std::uint8_t>(value & 0xFFu);
    destination[1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint16_t LoadLe16(const std::uint8_t* source) {
    return static_cast<std::uint16_t>(source[0] | (source[1] << 8));
}

inline void StoreBe32(std::uint8_t* destination, std::uint32_t value) {
    destination[0] = static_cast<std::uint8_t>(value >> 24);
    destination[1] = static_cast<std::uint8_t>((value >> 16) & 0xFFu);
    destination[2] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
    destination[3] = static_cast<std::uint8_t>(value & 0xFFu);
}

}  // namespace kestrum::signal
