#include "outputs/st2110/packet/pgroup_pack.h"

#include <cstring>

#include "playout/output_library.h"

namespace kestrum::st2110 {
namespace {

void Put10(std::uint8_t* out, std::uint32_t cb, std::uint32_t y0, std::uint32_t cr, std::uint32_t y1) {
    const std::uint64_t bits = (std::uint64_t{cb} << 30) | (std::uint64_t{y0} << 20) | (std::uint64_t{cr} << 10) | y1;
    out[0] = static_cast<std::uint8_t>(bits >> 32);
    out[1] = static_cast<std::uint8_t>(bits >> 24);
    out[2] = static_cast<std::uint8_t>(bits >> 16);
    out[3] = static_cast<std::uint8_t>(bits >> 8);
    out[4] = static_cast<std::uint8_t>(bits);
}

std::uint32_t Word(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0] | (at[1] << 8));
}

void PackRow(const std::uint8_t* in, std::int32_t format, std::uint32_t width, std::uint8_t depth,
             std::uint8_t* out) {
    if (depth == 8 && format == kVideoFormat8Bit422) {
        std::memcpy(out, in, std::size_t{width} * 2);
        return;
    }
    for (std::uint32_t x = 0; x + 1 < width; x += 2) {
        std::uint32_t cb, y0, cr, y1;
        if (format == kVideoFormat16Bit) {
            const std::uint8_t* p = in + std::size_t{x} * 4;
            cb = Word(p + 2) >> 6, y0 = Word(p) >> 6, cr = Word(p + 6) >> 6, y1 = Word(p + 4) >> 6;
        } else {
            const std::uint8_t* p = in + std::size_t{x} * 2;
            cb = std::uint32_t{p[0]} << 2, y0 = std::uint32_t{p[1]} << 2, cr = std::uint32_t{p[2]} << 2,
            y1 = std::uint32_t{p[3]} << 2;
        }
        if (depth == 10) {
            Put10(out + std::size_t{x / 2} * 5, cb, y0, cr, y1);
        } else {
            std::uint8_t* o = out + std::size_t{x} * 2;
            o[0] = static_cast<std::uint8_t>(cb >> 2), o[1] = static_cast<std::uint8_t>(y0 >> 2);
            o[2] = static_cast<std::uint8_t>(cr >> 2), o[3] = static_cast<std::uint8_t>(y1 >> 2);
        }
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
            Put10(out + i * 5, 512, 64, 512, 64);
        } else {
            std::uint8_t* o = out + i * 4;
            o[0] = 0x80, o[1] = 0x10, o[2] = 0x80, o[3] = 0x10;
        }
    }
}

}  // namespace kestrum::st2110
