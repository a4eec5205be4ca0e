#include "outputs/gstreamer/engine/picture_pack.h"

#include <cstring>

#include "playout/output_library.h"
#include "video/levels.h"

namespace kestrum::gst_output {
namespace {

// Four 10-bit samples (Cb, Y0, Cr, Y1) into five bytes, most significant first.
void PutUyvp(std::uint8_t* out, std::uint16_t u, std::uint16_t y0, std::uint16_t v, std::uint16_t y1) {
    const std::uint64_t bits = (std::uint64_t{u} << 30) | (std::uint64_t{y0} << 20) | (std::uint64_t{v} << 10) | y1;
    out[0] = static_cast<std::uint8_t>(bits >> 32);
    out[1] = static_cast<std::uint8_t>(bits >> 24);
    out[2] = static_cast<std::uint8_t>(bits >> 16);
    out[3] = static_cast<std::uint8_t>(bits >> 8);
    out[4] = static_cast<std::uint8_t>(bits);
}

std::uint16_t Word(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

void PackLineUyvp(const std::uint8_t* source, std::int32_t format, std::int32_t width, std::uint8_t* out) {
    for (std::int32_t x = 0; x + 1 < width; x += 2, out += 5) {
        if (format == kVideoFormat16Bit) {
            const std::uint8_t* p = source + std::size_t(x) * 4;
            PutUyvp(out, Word(p + 2) >> 6, Word(p) >> 6, Word(p + 6) >> 6, Word(p + 4) >> 6);
        } else {
            const std::uint8_t* p = source + std::size_t(x) * 2;
            PutUyvp(out, std::uint16_t(p[0] << 2), std::uint16_t(p[1] << 2), std::uint16_t(p[2] << 2),
                    std::uint16_t(p[3] << 2));
        }
    }
}

void PackLineUyvy(const std::uint8_t* source, std::int32_t format, std::int32_t width, std::uint8_t* out) {
    if (format == kVideoFormat8Bit422) {
        std::memcpy(out, source, std::size_t(width) * 2);
        return;
    }
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = source + std::size_t(x) * 4;
        out[2 * x] = p[3];      // high byte of Cb/Cr
        out[2 * x + 1] = p[1];  // high byte of Y
    }
}

std::uint8_t* LineOf(const PictureTarget& target, std::int32_t line) {
    return target.data + target.stride * std::size_t(target.firstLine + line * target.lineStep);
}

}  // namespace

void PackPicture(const std::uint8_t* source, std::int32_t pitch, std::int32_t lines, std::int32_t format,
                 const PictureTarget& target) {
    for (std::int32_t line = 0; line < lines; ++line) {
        const std::uint8_t* in = source + std::size_t(pitch) * std::size_t(line);
        if (target.layout == PackedLayout::kUyvp)
            PackLineUyvp(in, format, target.width, LineOf(target, line));
        else
            PackLineUyvy(in, format, target.width, LineOf(target, line));
    }
}

void FillBlack(const PictureTarget& target, std::int32_t lines) {
    const auto& black = video::LevelsOf(video::Colour::kBlack);
    const std::uint16_t c10 = black.colourDifference.bits10, y10 = black.luma.bits10;
    for (std::int32_t line = 0; line < lines; ++line) {
        std::uint8_t* out = LineOf(target, line);
        if (target.layout == PackedLayout::kUyvp) {
            for (std::int32_t x = 0; x + 1 < target.width; x += 2, out += 5) PutUyvp(out, c10, y10, c10, y10);
        } else {
            for (std::int32_t x = 0; x < target.width; ++x) {
                out[2 * x] = black.colourDifference.bits8;
                out[2 * x + 1] = black.luma.bits8;
            }
        }
    }
}

}  // namespace kestrum::gst_output
