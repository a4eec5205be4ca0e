// Writes a YUV4MPEG2 stream of 4:2:2 pictures: "C422" (8-bit) or "C422p16"
// (16-bit little-endian samples); interlaced pictures are woven frames marked
// "It" (top field, field 0, first) or "Ib" (bottom field first). The header
// waits for the first picture, which decides the depth.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "outputs/virtual/capture/capture_file.h"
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

// The frame rate as a fraction Y4M can carry (outputs::FrameRateFraction,
// the fraction every output uses).
void RateFraction(double frameRate, std::int64_t& numerator, std::int64_t& denominator);

class Y4mWriter {
public:
    // Takes the created (empty) file. The operations return 0 or the
    // system's error number.
    void Start(CaptureFile file) { file_ = std::move(file); }
    int WriteHeader(const Y4mFormat& format);
    int WriteFrame(const PlanarPicture& picture);
    int TruncateTo(std::uint64_t size) { return file_.TruncateTo(size); }
    // A file left without its header is removed.
    void Close();

    bool IsOpen() const { return file_.IsOpen(); }
    bool HasHeader() const { return headerBytes_ > 0 && file_.Size() >= headerBytes_; }
    std::uint64_t Size() const { return file_.Size(); }
    const std::string& Path() const { return file_.Path(); }

private:
    CaptureFile file_;
    std::uint64_t headerBytes_ = 0;
};

}  // namespace kestrum::virtual_output
