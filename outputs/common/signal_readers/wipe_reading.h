// Reads the wipe off one picture (a frame or a field): every line must equal
// line 0, and line 0 must be black pixels up to the edge and white from it.
//
// Format 2 pixels are byte pairs (Cb/Cr, then Y); format 9 pixels are two
// little-endian words (Y, then Cb/Cr); black, white and the neutral colour
// difference are the levels of video/levels.h, the ones the builder uses.
#pragma once

#include <cstdint>

namespace kestrum::signal_readers {

struct WipeReading {
    bool linesEqual = false;
    bool layoutOk = false;
    std::int32_t edge = -1;  // first white pixel; the width when all are black

    bool Ok() const { return linesEqual && layoutOk; }
};

// `pitch` is width x bytes a pixel (the put checks have made sure of it).
WipeReading ReadWipePicture(const std::uint8_t* data, std::int32_t width, std::int64_t lines, std::int64_t pitch,
                            std::int32_t format);

}  // namespace kestrum::signal_readers
