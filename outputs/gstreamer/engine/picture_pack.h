// Turns the pictures the program puts into the packed 4:2:2 layouts the
// pipeline carries: UYVY (8-bit) and UYVP (10-bit, four 10-bit samples in
// five bytes, big-endian: outputs/common/format/pack_422_10.h).
//   format 2: two bytes a pixel, Cb/Cr then Y: already UYVY byte for byte;
//   format 9: four bytes a pixel, Y then Cb/Cr, 16-bit little-endian words;
//             the top 10 bits of each word are kept.
// Interlaced pictures are woven: field f goes to lines f, f + 2, f + 4, ...
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::gst_output {

enum class PackedLayout { kUyvy, kUyvp };

struct PictureTarget {
    std::uint8_t* data = nullptr;
    std::size_t stride = 0;      // bytes from one line of the frame to the next
    std::int32_t width = 0;
    std::int32_t firstLine = 0;  // line of the frame the picture's line 0 goes to
    std::int32_t lineStep = 1;   // 2 for a field
    PackedLayout layout = PackedLayout::kUyvy;
};

// Packs `lines` lines of `pitch` bytes in the program's `format` (2 or 9).
void PackPicture(const std::uint8_t* source, std::int32_t pitch, std::int32_t lines, std::int32_t format,
                 const PictureTarget& target);

// Black lines, at the levels of video/levels.h.
void FillBlack(const PictureTarget& target, std::int32_t lines);

}  // namespace kestrum::gst_output
