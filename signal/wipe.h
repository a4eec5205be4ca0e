// The wipe picture: every line black from the left edge up to the wipe
// position and white from there to the right edge, with neutral colour.
//
// Two pixel formats, as the output library takes them, at the levels of
// video/levels.h:
// - 8-bit 4:2:2 (2 bytes a pixel): colour difference, then luma;
// - 16-bit components (4 bytes a pixel): luma word, then colour-difference
//   word, each word little-endian.
// Pixel x is black when x < position (signed), so the pixel at the position
// is white; position <= 0 gives all white, position >= width all black.
#pragma once

#include <cstdint>

namespace kestrum::signal {

// Line pitch and picture size in bytes, as passed to the output.
struct PictureLayout {
    std::int32_t pitchBytes;
    std::int32_t sizeBytes;
};

// Builds line 0 at `picture` and copies it to lines 1 .. lines-1 as whole
// blocks. Returns pitch = width*2 and size = lines*pitch.
// - width <= 0: nothing is written; pitch and size are 0.
// - lines <= 0: nothing is written; size is 0, pitch as above.
// - pitch or size beyond the signed 32-bit range: nothing is written; both 0.
// `picture` must hold `size` bytes; any alignment.
PictureLayout BuildWipe8(std::uint8_t* picture, std::int32_t width, std::int32_t lines,
                         std::int32_t position);

// The same in 16-bit components: pitch = width*4.
PictureLayout BuildWipe16(std::uint8_t* picture, std::int32_t width, std::int32_t lines,
                          std::int32_t position);

}  // namespace kestrum::signal
