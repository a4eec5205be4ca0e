#include "outputs/st2110/packet/pgroup_pack.h"

#include <bit>
#include <cstring>

#include "outputs/common/format/pack_422_10.h"
#include "playout/output_library.h"
#include "video/levels.h"

namespace kestrum::st2110 {
namespace {

std::uint64_t Load64(const std::uint8_t* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}

void PackRow(const std::uint8_t* in, std::int32_t format, std::uint32_t width, std::uint8_t depth,
             std::uint8_t* out) {
    const std::size_t pairs = width / 2;
    if (depth == 8 && format == kVideoFormat8Bit422) {
        std::memcpy(out, in, pairs * 4);
        return;
    }
    if (depth == 8) {
        // The top byte of each 16-bit word: Cb Y0 Cr Y1 from Y0 Cb Y1 Cr.
        for (std::size_t i = 0; i < pairs; ++i) {
            const std::uint64_t words = Load64(in + i * 8);
            std::uint8_t* o = out + i * 4;
            o[0] = static_cast<std::uint8_t>(words >> 24), o[1] = static_cast<std::uint8_t>(words >> 8);
            o[2] = static_cast<std::uint8_t>(words >> 56), o[3] = static_cast<std::uint8_t>(words >> 40);
        }
        return;
    }
    outputs::Pack422Pairs10(in, format, pairs, out);
}

}  // namespace

void PackPgroupRows(const std::uint8_t* source, std::size_t pitch, std::uint32_t rows, std::int32_t format,
                    std::uint32_t width, std::uint8_t depth, std::uint8_t* out) {
    const std::size_t rowBytes = std::size_t{width / 2} * (depth == 10 ? 5 : 4);
    for (std::uint32_t r = 0; r < rows; ++r) PackRow(source + pitch * r, format, width, depth, out + rowBytes * r);
}

void FillBlackPgroupRows(std::uint32_t rows, std::uint32_t width, std::uint8_t depth, std::uint8_t* out) {
    const std::size_t pgroups = std::size_t{rows} * (width / 2);
    const auto& black = video::LevelsOf(video::Colour::kBlack);
    if (depth == 10) {
        outputs::Fill422Pairs10(black.luma.bits10, black.colourDifference.bits10, pgroups, out);
        return;
    }
    for (std::size_t i = 0; i < pgroups; ++i) {
        std::uint8_t* o = out + i * 4;
        o[0] = black.colourDifference.bits8, o[1] = black.luma.bits8;
        o[2] = black.colourDifference.bits8, o[3] = black.luma.bits8;
    }
}

}  // namespace kestrum::st2110
