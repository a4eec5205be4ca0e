// Turns the pictures the program puts into RFC 4175 4:2:2 pixel groups, row
// after row:
//   format 2 (two bytes a pixel, Cb/Cr then Y) is already the 8-bit pgroup
//   order byte for byte;
//   format 9 (four bytes a pixel, Y then Cb/Cr, 16-bit little-endian words)
//   keeps the top 10 (or 8) bits of each word.
// 10-bit pgroups are Cb Y0 Cr Y1 as 10-bit values in five bytes, most
// significant bit first (outputs/common/format/pack_422_10.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::st2110 {

// Packs `rows` rows of `pitch` bytes into rows of RowBytes at `out`.
void PackPgroupRows(const std::uint8_t* source, std::size_t pitch, std::uint32_t rows, std::int32_t format,
                    std::uint32_t width, std::uint8_t depth, std::uint8_t* out);

// Black rows, at the levels of video/levels.h.
void FillBlackPgroupRows(std::uint32_t rows, std::uint32_t width, std::uint8_t depth, std::uint8_t* out);

}  // namespace kestrum::st2110
