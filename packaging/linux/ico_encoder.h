// The program's icon as a Windows .ico file, for the resource script of the
// Windows build (which cannot run a host tool, so the file is kept in res/).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One square image: size × size pixels, rows top to bottom, 0xAARRGGBB.
struct IcoImage {
    int size;
    std::span<const std::uint32_t> pixels;
};

// Encodes square images of 1 to 256 pixels a side as one .ico file, in the
// order given. Images below 256 pixels are stored as 32-bit bitmaps with their
// alpha and a mask (every loader reads those); a 256-pixel image is stored as
// a PNG, as Windows expects at that size. Returns no bytes when there is no
// image, a size is out of range, or an image's pixels do not match its size.
std::vector<std::uint8_t> EncodeIco(std::span<const IcoImage> images);
