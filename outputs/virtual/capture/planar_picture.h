// A 4:2:2 picture in planes (Y, then Cb, then Cr), as Y4M stores it, filled
// from the packed pictures the output takes: format 2 is Cb Y0 Cr Y1 bytes,
// format 9 is Y Cb Y Cr 16-bit words. 8-bit planes hold bytes, 16-bit planes
// little-endian words; a picture of the other depth is scaled by 256.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrum::virtual_output {

class PlanarPicture {
public:
    PlanarPicture(std::int32_t width, std::int32_t height, bool sixteenBit);

    void FillBlack();
    // Places the packed picture's lines on lines first, first + step, ...
    // (step 2 weaves a field into a frame). Lines beyond the height are left out.
    void Place(const std::uint8_t* packed, std::int32_t format, std::int64_t lines, std::int32_t firstLine,
               std::int32_t lineStep);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::int32_t ChromaWidth() const { return chromaWidth_; }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t chromaWidth_;
    bool sixteenBit_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace kestrum::virtual_output
