#include "outputs/gstreamer/engine/picture_pack.h"

#include <cstring>

#include "outputs/common/format/pack_422_10.h"
#include "playout/output_library.h"
#include "video/levels.h"

namespace kestrum::gst_output {
namespace {

// UYVP is the shared 10-bit 4:2:2 packing, pair by pair.
std::size_t Pairs(std::int32_t width) { return width > 0 ? std::size_t(width / 2) : 0; }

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
            outputs::Pack422Pairs10(in, format, Pairs(target.width), LineOf(target, line));
        else
            PackLineUyvy(in, format, target.width, LineOf(target, line));
    }
}

void FillBlack(const PictureTarget& target, std::int32_t lines) {
    const auto& black = video::LevelsOf(video::Colour::kBlack);
    for (std::int32_t line = 0; line < lines; ++line) {
        std::uint8_t* out = LineOf(target, line);
        if (target.layout == PackedLayout::kUyvp) {
            outputs::Fill422Pairs10(black.luma.bits10, black.colourDifference.bits10, Pairs(target.width), out);
        } else {
            for (std::int32_t x = 0; x < target.width; ++x) {
                out[2 * x] = black.colourDifference.bits8;
                out[2 * x + 1] = black.luma.bits8;
            }
        }
    }
}

}  // namespace kestrum::gst_output
