// Writes a YUV4MPEG2 stream of 4:2:2 pictures: "C422" (8-bit) or "C422p16"
// (16-bit little-endian samples); interlaced pictures are woven frames marked
// "It" (top field, field 0, first) or "Ib" (bottom field first).
#pragma once

#include <cstdint>
#include <string>

#include "outputs/virtual/capture/file_handle.h"
#include "outputs/virtual/capture/planar_picture.h"

namespace kestrum::virtual_output {

struct Y4mFormat {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t rateNumerator = 25;
    std::int64_t rateDenominator = 1;
    char interlace = 'p';  // 'p', 't' or 'b'
    bool sixteenBit = false;
};

// The frame rate as a fraction Y4M can carry: whole rates over 1, the
// x000/1001 family over 1001, else thousandths.
void RateFraction(double frameRate, std::int64_t& numerator, std::int64_t& denominator);

class Y4mWriter {
public:
    bool Open(const std::string& path, const Y4mFormat& format);
    bool WriteFrame(const PlanarPicture& picture);
    void Close() { file_.reset(); }
    bool IsOpen() const { return file_ != nullptr; }

private:
    FileHandle file_;
};

}  // namespace kestrum::virtual_output
