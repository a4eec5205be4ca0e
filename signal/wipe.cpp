#include "signal/wipe.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "signal/pattern_fill.h"
#include "video/levels.h"

namespace kestrum::signal {
namespace {

using video::Colour;
using video::LevelsOf;

// A pixel of each colour as it stands in the picture.
struct Pixel8 {
    std::uint8_t bytes[2];
};
struct Pixel16 {
    std::uint8_t bytes[4];
};

constexpr Pixel8 PixelOf8(Colour colour) {  // Cb/Cr, Y
    const auto& levels = LevelsOf(colour);
    return {{levels.colourDifference.bits8, levels.luma.bits8}};
}

constexpr Pixel16 PixelOf16(Colour colour) {  // Y, Cb/Cr: little-endian words
    const auto& levels = LevelsOf(colour);
    const std::uint16_t y = levels.luma.bits16, c = levels.colourDifference.bits16;
    return {{static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8), static_cast<std::uint8_t>(c),
             static_cast<std::uint8_t>(c >> 8)}};
}

constexpr Pixel8 kBlack8 = PixelOf8(Colour::kBlack);
constexpr Pixel8 kWhite8 = PixelOf8(Colour::kWhite);
constexpr Pixel16 kBlack16 = PixelOf16(Colour::kBlack);
constexpr Pixel16 kWhite16 = PixelOf16(Colour::kWhite);

// Line copies go in blocks of whole lines of about this size: long enough
// that the start-up of each block copy no longer counts, short enough that the
// source (always the start of the picture) stays in the core's own cache.
constexpr std::size_t kCopyBlockBytes = 128 * 1024;

// Copies line 0 to every further line: the filled lines double until they
// make a block, then the block is copied onward.
void CopyFirstLine(std::uint8_t* picture, std::size_t pitch, std::size_t totalBytes) {
    const std::size_t blockBytes = std::max(pitch, kCopyBlockBytes / pitch * pitch);
    std::size_t filledBytes = pitch;
    while (filledBytes < totalBytes) {
        const std::size_t chunkBytes = std::min({filledBytes, blockBytes, totalBytes - filledBytes});
        std::memcpy(picture + filledBytes, picture, chunkBytes);
        filledBytes += chunkBytes;
    }
}

// One line: a black run, then a white run, each filled in block copies.
// Then line 0 is copied to every further line.
PictureLayout BuildWipe(std::uint8_t* picture, std::int32_t width, std::int32_t lines,
                        std::int32_t position, const std::uint8_t* black, const std::uint8_t* white,
                        std::int32_t bytesPerPixel) {
    if (width <= 0) {
        return {0, 0};
    }
    constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int32_t>::max();
    const std::int64_t pitchBytes = std::int64_t{width} * bytesPerPixel;
    const std::int64_t sizeBytes = lines > 0 ? pitchBytes * lines : 0;
    if (pitchBytes > kMaxBytes || sizeBytes > kMaxBytes) {
        return {0, 0};
    }
    const PictureLayout layout{static_cast<std::int32_t>(pitchBytes),
                               static_cast<std::int32_t>(sizeBytes)};
    if (lines <= 0) {
        return layout;
    }

    const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel);
    const auto blackPixels = static_cast<std::size_t>(std::clamp(position, 0, width));
    const auto whitePixels = static_cast<std::size_t>(width) - blackPixels;
    FillRepeated(picture, black, pixelBytes, blackPixels);
    FillRepeated(picture + blackPixels * pixelBytes, white, pixelBytes, whitePixels);

    CopyFirstLine(picture, static_cast<std::size_t>(pitchBytes), static_cast<std::size_t>(sizeBytes));
    return layout;
}

}  // namespace

PictureLayout BuildWipe8(std::uint8_t* picture, std::int32_t width, std::int32_t lines,
                         std::int32_t position) {
    return BuildWipe(picture, width, lines, position, kBlack8.bytes, kWhite8.bytes, 2);
}

PictureLayout BuildWipe16(std::uint8_t* picture, std::int32_t width, std::int32_t lines,
                          std::int32_t position) {
    return BuildWipe(picture, width, lines, position, kBlack16.bytes, kWhite16.bytes, 4);
}

}  // namespace kestrum::signal
