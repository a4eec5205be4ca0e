#include "outputs/common/format/pack_422_10.h"

#include <bit>
#include <cstring>

#include "playout/output_library.h"

namespace kestrum::outputs {
namespace {

std::uint64_t Load64(const std::uint8_t* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}

// A pair's four 10-bit values, Cb Y0 Cr Y1 in the top 40 bits of a word (the
// order they go out in).
std::uint64_t Pair10(std::uint64_t cb, std::uint64_t y0, std::uint64_t cr, std::uint64_t y1) {
    return (cb << 54) | (y0 << 44) | (cr << 34) | (y1 << 24);
}

std::uint64_t Pair10From16(const std::uint8_t* pair) {
    // Y0, Cb, Y1, Cr little-endian words; the top 10 bits of each.
    const std::uint64_t words = Load64(pair);
    const std::uint64_t y0 = (words >> 6) & 0x3FF, cb = (words >> 22) & 0x3FF;
    const std::uint64_t y1 = (words >> 38) & 0x3FF, cr = (words >> 54) & 0x3FF;
    return Pair10(cb, y0, cr, y1);
}

std::uint64_t Pair10From8(const std::uint8_t* pair) {
    const std::uint64_t cb = pair[0], y0 = pair[1], cr = pair[2], y1 = pair[3];
    return Pair10(cb << 2, y0 << 2, cr << 2, y1 << 2);
}

// Writes a pair (the top five bytes of `bits`, most significant first); with
// room after it, as one 8-byte store whose tail the next pair overwrites.
void Store10(std::uint8_t* out, std::uint64_t bits, bool roomAfter) {
    if (roomAfter) {
        if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
        std::memcpy(out, &bits, sizeof bits);
        return;
    }
    for (int i = 0; i < 5; ++i) out[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

}  // namespace

void Pack422Pairs10(const std::uint8_t* source, std::int32_t format, std::size_t pairs, std::uint8_t* out) {
    const bool sixteen = format == kVideoFormat16Bit;
    const std::size_t stride = sixteen ? 8 : 4;
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::uint8_t* pair = source + i * stride;
        Store10(out + i * kPairBytes10, sixteen ? Pair10From16(pair) : Pair10From8(pair), i + 1 < pairs);
    }
}

void Fill422Pairs10(std::uint16_t luma, std::uint16_t colourDifference, std::size_t pairs, std::uint8_t* out) {
    const std::uint64_t bits = Pair10(colourDifference & 0x3FF, luma & 0x3FF, colourDifference & 0x3FF, luma & 0x3FF);
    for (std::size_t i = 0; i < pairs; ++i) Store10(out + i * kPairBytes10, bits, i + 1 < pairs);
}

}  // namespace kestrum::outputs
