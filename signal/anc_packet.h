// The SMPTE ST 291 ancillary data packet that carries the keep-alive message,
// with the SMPTE ST 2010 identifiers for SCTE 104 (DID 0x41, SDID 0x07).
//
// The 8-bit image (29 bytes):
//   0..2   0x00 0xFF 0xFF  ancillary data flag
//   3      0x41            DID
//   4      0x07            SDID
//   5      0x16            data count (22 user data words)
//   6      0x08            ST 2010 payload descriptor (v1, whole message)
//   7..27  message bytes 0..20
//   28     0x00            checksum place (not computed in the 8-bit form)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "signal/scte104.h"

namespace kestrum::signal {

inline constexpr std::size_t kAncImageBytes = 29;
using AncImage = std::array<std::uint8_t, kAncImageBytes>;

AncImage BuildAncImage(const Scte104AliveRequest& message);

// A byte as a 10-bit ancillary word. SMPTE ST 291: bit 8 is the even parity
// of bits 0..7 (set when the byte has an odd number of ones) and bit 9 is the
// inverse of bit 8. 0x00 -> 0x200, 0x01 -> 0x101, 0xFF -> 0x2FF.
std::uint16_t AncWord10(std::uint8_t value);

// Writes the 10-bit packet of an 8-bit image: n = image[5] + 7 words, packet
// word i at words[i * stride]:
//   0       0x000, 1 and 2: 0x3FF   ancillary data flag
//   3..n-2  AncWord10(image[i])     DID, SDID, data count, user data words
//   n-1     checksum: sum of words 3..n-2, low 9 bits, bit 9 = !bit 8
// Words between packet words (stride > 1) are not touched.
// Refuses, writing nothing, when image bytes 0..2 are not 0x00 0xFF 0xFF, when
// n exceeds availableWords (compared as unsigned, so a negative count admits
// the packet) or when stride < 1.
// `image` must hold image[5] + 6 bytes (the checksum place is not read);
// `availableWords` counts packet word places, and `words` must hold
// (n - 1) * stride + 1 words whenever n <= availableWords as unsigned.
bool PackAncPacket10(const std::uint8_t* image, std::int32_t availableWords, std::uint16_t* words,
                     std::int32_t stride);

// The same for a 29-byte image; also refuses a data count that would read
// past the image (n > 29).
bool PackAncPacket10(const AncImage& image, std::int32_t availableWords, std::uint16_t* words,
                     std::int32_t stride);

}  // namespace kestrum::signal
