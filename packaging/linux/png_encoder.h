// PNG files for the desktop's icon theme, made from the program's own icon
// images, so the menu shows the same tile as the dialog's caption.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Encodes a square or rectangular image of 0xAARRGGBB pixels, row by row from
// the top, as an 8-bit RGBA PNG. Returns no bytes when the size does not match
// the pixels or the image is empty.
std::vector<std::uint8_t> EncodePngRgba(int width, int height, std::span<const std::uint32_t> argbPixels);
