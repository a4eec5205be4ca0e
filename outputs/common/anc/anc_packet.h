// SMPTE ST 291 packet words: ancillary data flag 000 3FF 3FF, DID, SDID, data
// count, the user data words, checksum. Every word from the DID through the
// last user word carries its byte in bits 7..0, even parity of those bits in
// bit 8 and the inverse of bit 8 in bit 9. The checksum is the sum of those
// words, low 9 bits, with bit 9 the inverse of bit 8.
//
// The 8-bit form (VBI format 0) carries bytes with 0x00 in the checksum place;
// an output completes it (parity bits added, checksum computed) before it
// sends it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outputs/common/anc/anc_line_words.h"

namespace kestrum::outputs {

inline constexpr std::size_t kAncDidWord = 3;
inline constexpr std::size_t kAncSdidWord = 4;
inline constexpr std::size_t kAncDataCountWord = 5;
inline constexpr std::size_t kAncFirstUserWord = 6;
inline constexpr std::size_t kAncWordsAroundUserData = 7;  // flag (3), DID, SDID, data count, checksum

// The 10-bit word for a byte: parity in bit 8, its inverse in bit 9.
std::uint16_t AncWordOf(std::uint8_t byte);
// Whether bits 8 and 9 of a word are the ones AncWordOf gives its low byte.
bool AncParityHolds(std::uint16_t word);
// The checksum over words[first..last].
std::uint16_t AncChecksum(const std::uint16_t* words, std::size_t first, std::size_t last);

// Whether the line's words start with the ancillary data flag of its format.
bool StartsWithAncFlag(const AncLineWords& line, std::int32_t vbiFormat);
// All words of the packet at the start of the line (flag through checksum),
// or 0 when the line does not hold a whole one.
std::size_t AncPacketWordCount(const AncLineWords& line, std::int32_t vbiFormat);
// Turns the 8-bit form's words DID..checksum into the 10-bit words an output
// sends. `total` is AncPacketWordCount.
void CompleteEightBitPacket(AncLineWords& line, std::size_t total);

}  // namespace kestrum::outputs
