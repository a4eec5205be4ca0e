#include "outputs/virtual/capture/planar_picture.h"

#include <algorithm>

#include "playout/output_library.h"
#include "video/levels.h"

namespace kestrum::virtual_output {
namespace {

// One line of packed pixels into a line of each plane: planes of bytes or of
// little-endian 16-bit words, from format 2 or format 9 pixels.
template <bool kSixteenBitPlanes, bool kSixteenBitSource>
void PlaceLine(const std::uint8_t* source, std::int32_t width, std::uint8_t* luma, std::uint8_t* cb,
               std::uint8_t* cr) {
    for (std::int32_t x = 0; x < width; ++x) {
        std::uint16_t y;
        std::uint16_t c;
        if constexpr (kSixteenBitSource) {
            const std::uint8_t* pixel = source + 4 * static_cast<std::size_t>(x);
            y = static_cast<std::uint16_t>(pixel[0] | (pixel[1] << 8));
            c = static_cast<std::uint16_t>(pixel[2] | (pixel[3] << 8));
        } else {
            // Cb Y0 Cr Y1: pixel x carries its chroma sample in byte 2x.
            c = static_cast<std::uint16_t>(source[2 * static_cast<std::size_t>(x)] << 8);
            y = static_cast<std::uint16_t>(source[2 * static_cast<std::size_t>(x) + 1] << 8);
        }
        // Even pixels carry Cb, odd ones Cr.
        std::uint8_t* chroma = (x % 2 == 0) ? cb : cr;
        const auto half = static_cast<std::size_t>(x / 2);
        if constexpr (kSixteenBitPlanes) {
            luma[2 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(y);
            luma[2 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(y >> 8);
            chroma[2 * half] = static_cast<std::uint8_t>(c);
            chroma[2 * half + 1] = static_cast<std::uint8_t>(c >> 8);
        } else {
            luma[x] = static_cast<std::uint8_t>(y >> 8);
            chroma[half] = static_cast<std::uint8_t>(c >> 8);
        }
    }
}

void FillSamples(std::uint8_t* at, std::size_t samples, std::uint16_t value16, bool sixteenBit) {
    if (!sixteenBit) {
        std::fill(at, at + samples, static_cast<std::uint8_t>(value16 >> 8));
        return;
    }
    for (std::size_t i = 0; i < samples; ++i) {
        at[2 * i] = static_cast<std::uint8_t>(value16);
        at[2 * i + 1] = static_cast<std::uint8_t>(value16 >> 8);
    }
}

}  // namespace

PlanarPicture::PlanarPicture(std::int32_t width, std::int32_t height, bool sixteenBit)
    : width_(width), height_(height), chromaWidth_((width + 1) / 2), sixteenBit_(sixteenBit) {
    const std::size_t samples = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) +
                                2 * static_cast<std::size_t>(chromaWidth_) * static_cast<std::size_t>(height_);
    bytes_.resize(samples * (sixteenBit_ ? 2 : 1));
    FillBlack();
}

void PlanarPicture::FillBlack() {
    const std::size_t lumaSamples = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    const std::size_t chromaSamples = 2 * static_cast<std::size_t>(chromaWidth_) * static_cast<std::size_t>(height_);
    const std::size_t sampleBytes = sixteenBit_ ? 2 : 1;
    const auto& black = video::LevelsOf(video::Colour::kBlack);
    FillSamples(bytes_.data(), lumaSamples, black.luma.bits16, sixteenBit_);
    FillSamples(bytes_.data() + lumaSamples * sampleBytes, chromaSamples, black.colourDifference.bits16, sixteenBit_);
}

void PlanarPicture::Place(const std::uint8_t* packed, std::int32_t format, std::int64_t lines, std::int32_t firstLine,
                          std::int32_t lineStep) {
    const std::size_t sampleBytes = sixteenBit_ ? 2 : 1;
    const std::size_t lumaPitch = static_cast<std::size_t>(width_) * sampleBytes;
    const std::size_t chromaPitch = static_cast<std::size_t>(chromaWidth_) * sampleBytes;
    const std::size_t lumaBytes = lumaPitch * static_cast<std::size_t>(height_);
    const std::size_t chromaPlaneBytes = chromaPitch * static_cast<std::size_t>(height_);
    const bool eightBit = format == kVideoFormat8Bit422;
    const std::int64_t pitch = std::int64_t{width_} * (eightBit ? 2 : 4);
    std::uint8_t* const base = bytes_.data();
    for (std::int64_t line = 0; line < lines; ++line) {
        const std::int64_t target = firstLine + line * lineStep;
        if (target < 0 || target >= height_) break;
        const std::uint8_t* source = packed + line * pitch;
        const auto row = static_cast<std::size_t>(target);
        std::uint8_t* luma = base + row * lumaPitch;
        std::uint8_t* cb = base + lumaBytes + row * chromaPitch;
        std::uint8_t* cr = base + lumaBytes + chromaPlaneBytes + row * chromaPitch;
        if (sixteenBit_) {
            if (eightBit)
                PlaceLine<true, false>(source, width_, luma, cb, cr);
            else
                PlaceLine<true, true>(source, width_, luma, cb, cr);
        } else {
            if (eightBit)
                PlaceLine<false, false>(source, width_, luma, cb, cr);
            else
                PlaceLine<false, true>(source, width_, luma, cb, cr);
        }
    }
}

}  // namespace kestrum::virtual_output
