// SMPTE ST 291 word rules, written out independently of the encoder so the
// checks do not share its mistakes.
#pragma once

#include <bit>
#include <cstdint>

namespace kestrum::fuzz {

// Bits 0..7 the byte, bit 8 the even parity of bits 0..7 (set for an odd
// number of ones), bit 9 the inverse of bit 8.
inline std::uint16_t ParityWord(std::uint8_t value) {
    const bool odd = std::popcount(value) % 2 == 1;
    return static_cast<std::uint16_t>(value + (odd ? 0x100 : 0x200));
}

// True when bit 8 is the even parity of bits 0..7 and bit 9 is its inverse.
inline bool HasValidParity(std::uint16_t word) {
    const bool bit8 = (word >> 8 & 1) != 0;
    const bool bit9 = (word >> 9 & 1) != 0;
    const bool odd = std::popcount(static_cast<unsigned>(word & 0xFF)) % 2 == 1;
    return word <= 0x3FF && bit8 == odd && bit9 == !bit8;
}

// The checksum word: low 9 bits of the sum, bit 9 the inverse of bit 8.
inline std::uint16_t ChecksumWord(std::uint32_t sum) {
    const std::uint32_t low9 = sum % 512;
    return static_cast<std::uint16_t>(low9 >= 256 ? low9 : low9 + 512);
}

}  // namespace kestrum::fuzz
