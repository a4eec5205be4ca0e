// 10-bit 4:2:2 as the outputs carry it: a pixel pair is Cb Y0 Cr Y1 as four
// 10-bit values in five bytes, most significant bit first. This is both the
// RFC 4175 pgroup of the ST 2110 output and the UYVP layout of the GStreamer
// output, so both pack with these functions. From the program's pictures:
//   format 2 (two bytes a pixel, Cb/Cr then Y): each byte shifted up two bits;
//   format 9 (four bytes a pixel, Y then Cb/Cr, 16-bit little-endian words):
//            the top 10 bits of each word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::outputs {

inline constexpr std::size_t kPairBytes10 = 5;

// Packs `pairs` pixel pairs of `format` (9, else taken as 2) from `source`
// into `pairs` * kPairBytes10 bytes at `out`, writing nothing past them.
void Pack422Pairs10(const std::uint8_t* source, std::int32_t format, std::size_t pairs, std::uint8_t* out);

// Writes `pairs` pixel pairs of one colour, given as 10-bit values.
void Fill422Pairs10(std::uint16_t luma, std::uint16_t colourDifference, std::size_t pairs, std::uint8_t* out);

}  // namespace kestrum::outputs
