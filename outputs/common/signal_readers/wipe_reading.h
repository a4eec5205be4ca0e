// Reads the wipe off one picture (a frame or a field): every line must equal
// line 0, and line 0 must be black pixels up to the edge and white from it.
//
// Format 2 pixels are byte pairs (Cb/Cr 0x80, Y 0x10 black or 0xEB white);
// format 9 pixels are two little-endian words (Y 0x1000 or 0xEB00, Cb/Cr 0x8000).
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
