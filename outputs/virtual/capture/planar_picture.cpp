#include "outputs/virtual/capture/planar_picture.h"

#include "playout/output_library.h"

namespace kestrum::virtual_output {

PlanarPicture::PlanarPicture(std::int32_t width, std::int32_t height, bool sixteenBit)
    : width_(width), height_(height), chromaWidth_((width + 1) / 2), sixteenBit_(sixteenBit) {
    const std::size_t samples = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) +
                                2 * static_cast<std::size_t>(chromaWidth_) * static_cast<std::size_t>(height_);
    bytes_.resize(samples * (sixteenBit_ ? 2 : 1));
    FillBlack();
}

void PlanarPicture::Store(std::size_t sampleIndex, std::uint16_t value16) {
    if (sixteenBit_) {
        bytes_[2 * sampleIndex] = static_cast<std::uint8_t>(value16 & 0xFF);
        bytes_[2 * sampleIndex + 1] = static_cast<std::uint8_t>(value16 >> 8);
    } else {
        bytes_[sampleIndex] = static_cast<std::uint8_t>(value16 >> 8);
    }
}

void PlanarPicture::FillBlack() {
    const std::size_t lumaSamples = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    const std::size_t chromaSamples = 2 * static_cast<std::size_t>(chromaWidth_) * static_cast<std::size_t>(height_);
    for (std::size_t i = 0; i < lumaSamples; ++i) Store(i, 0x1000);
    for (std::size_t i = 0; i < chromaSamples; ++i) Store(lumaSamples + i, 0x8000);
}

void PlanarPicture::Place(const std::uint8_t* packed, std::int32_t format, std::int64_t lines, std::int32_t firstLine,
                          std::int32_t lineStep) {
    const std::size_t lumaSamples = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    const std::size_t chromaPlane = static_cast<std::size_t>(chromaWidth_) * static_cast<std::size_t>(height_);
    const bool eightBit = format == kVideoFormat8Bit422;
    const std::int64_t pitch = std::int64_t{width_} * (eightBit ? 2 : 4);
    for (std::int64_t line = 0; line < lines; ++line) {
        const std::int64_t target = firstLine + line * lineStep;
        if (target < 0 || target >= height_) break;
        const std::uint8_t* source = packed + line * pitch;
        const auto row = static_cast<std::size_t>(target);
        for (std::int32_t x = 0; x < width_; ++x) {
            std::uint16_t luma = 0;
            std::uint16_t chroma = 0;
            if (eightBit) {
                chroma = static_cast<std::uint16_t>(source[2 * x] << 8);
                luma = static_cast<std::uint16_t>(source[2 * x + 1] << 8);
            } else {
                const std::uint8_t* pixel = source + 4 * std::int64_t{x};
                luma = static_cast<std::uint16_t>(pixel[0] | (pixel[1] << 8));
                chroma = static_cast<std::uint16_t>(pixel[2] | (pixel[3] << 8));
            }
            Store(row * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x), luma);
            // Even pixels carry Cb, odd ones Cr.
            const std::size_t plane = (x % 2 == 0) ? 0 : 1;
            Store(lumaSamples + plane * chromaPlane + row * static_cast<std::size_t>(chromaWidth_) +
                      static_cast<std::size_t>(x / 2),
                  chroma);
        }
    }
}

}  // namespace kestrum::virtual_output
