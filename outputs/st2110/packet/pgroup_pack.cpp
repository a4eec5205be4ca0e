#include "outputs/st2110/packet/pgroup_pack.h"

#include <bit>
#include <cstring>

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

// The four components of a pixel pair as 10-bit values, Cb Y0 Cr Y1 in the
// top 40 bits of a word (the pgroup's bit order).
std::uint64_t Pair10From16(const std::uint8_t* pair) {
    // Y0, Cb, Y1, Cr little-endian words; the top 10 bits of each.
    const std::uint64_t words = Load64(pair);
    const std::uint64_t y0 = (words >> 6) & 0x3FF, cb = (words >> 22) & 0x3FF;
    const std::uint64_t y1 = (words >> 38) & 0x3FF, cr = (words >> 54) & 0x3FF;
    return (cb << 54) | (y0 << 44) | (cr << 34) | (y1 << 24);
}

constexpr auto kBlack = video::LevelsOf(video::Colour::kBlack);
constexpr std::uint64_t kBlack10 =
    (std::uint64_t{kBlack.colourDifference.bits10} << 54) | (std::uint64_t{kBlack.luma.bits10} << 44) |
    (std::uint64_t{kBlack.colourDifference.bits10} << 34) | (std::uint64_t{kBlack.luma.bits10} << 24);

std::uint64_t Pair10From8(const std::uint8_t* pair) {
    const std::uint64_t cb = pair[0], y0 = pair[1], cr = pair[2], y1 = pair[3];
    return (cb << 56) | (y0 << 46) | (cr << 36) | (y1 << 26);
}

// Writes a 10-bit pgroup (the top five bytes of `bits`, most significant
// first); with room after it, as one 8-byte store whose tail the next pgroup
// overwrites.
void Store10(std::uint8_t* out, std::uint64_t bits, bool roomAfter) {
    if (roomAfter) {
        if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
        std::memcpy(out, &bits, sizeof bits);
        return;
    }
    for (int i = 0; i < 5; ++i) out[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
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
    // 10 bits: five bytes a pgroup, each written with one 8-byte store but the
    // row's last (whose store would pass the row's end).
    const bool sixteen = format == kVideoFormat16Bit;
    const std::size_t stride = sixteen ? 8 : 4;
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::uint8_t* pair = in + i * stride;
        Store10(out + i * 5, sixteen ? Pair10From16(pair) : Pair10From8(pair), i + 1 < pairs);
    }
}

}  // namespace

void PackPgroupRows(const std::uint8_t* source, std::size_t pitch, std::uint32_t rows, std::int32_t format,
                    std::uint32_t width, std::uint8_t depth, std::uint8_t* out) {
    const std::size_t rowBytes = std::size_t{width / 2} * (depth == 10 ? 5 : 4);
    for (std::uint32_t r = 0; r < rows; ++r) PackRow(source + pitch * r, format, width, depth, out + rowBytes * r);
}

void FillBlackPgroupRows(std::uint32_t rows, std::uint32_t width, std::uint8_t depth, std::uint8_t* out) {
    const std::size_t pgroups = std::size_t{rows} * (width / 2);
    for (std::size_t i = 0; i < pgroups; ++i) {
        if (depth == 10) {
            Store10(out + i * 5, kBlack10, i + 1 < pgroups);
        } else {
            std::uint8_t* o = out + i * 4;
            o[0] = kBlack.colourDifference.bits8, o[1] = kBlack.luma.bits8;
            o[2] = kBlack.colourDifference.bits8, o[3] = kBlack.luma.bits8;
        }
    }
}

}  // namespace kestrum::st2110
