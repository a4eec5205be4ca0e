// The 10-bit 4:2:2 packing both network and file outputs send, against bytes
// worked out by hand: Cb Y0 Cr Y1 as 10-bit values, most significant bit
// first, five bytes a pixel pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "outputs/common/format/pack_422_10.h"
#include "playout/output_library.h"

namespace kestrum::outputs {
namespace {

constexpr std::uint8_t kGuard = 0xEE;  // after the packed pairs: must stay

struct PackCase {
    const char* name;
    std::int32_t format;
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> expected;
};

TEST(Pack422Pairs10Test, GivesTheHandWorkedBytes) {
    const PackCase cases[] = {
        // Cb 0x155, Y0 0x2AA, Cr 0x3FF, Y1 0x001 as 16-bit words (value << 6)
        // with the low six bits set, which are dropped: Y0 0xAABF, Cb 0x5555,
        // Y1 0x007F, Cr 0xFFC1, little-endian.
        // 0101010101 1010101010 1111111111 0000000001
        {"16-bit words, low bits dropped", kVideoFormat16Bit,
         {0xBF, 0xAA, 0x55, 0x55, 0x7F, 0x00, 0xC1, 0xFF},
         {0x55, 0x6A, 0xAF, 0xFC, 0x01}},
        // Two pairs: the wipe's black (Cb/Cr 512, Y 64) then white (Y 940).
        // 1000000000 0001000000 1000000000 0001000000
        // 1000000000 1110101100 1000000000 1110101100
        {"16-bit words, two pairs", kVideoFormat16Bit,
         {0x00, 0x10, 0x00, 0x80, 0x00, 0x10, 0x00, 0x80, 0x00, 0xEB, 0x00, 0x80, 0x00, 0xEB, 0x00, 0x80},
         {0x80, 0x04, 0x08, 0x00, 0x40, 0x80, 0x3A, 0xC8, 0x03, 0xAC}},
        // Bytes Cb 0x01, Y0 0xFF, Cr 0x40, Y1 0x02 shifted up two bits.
        // 0000000100 1111111100 0100000000 0000001000
        {"8-bit bytes", kVideoFormat8Bit422, {0x01, 0xFF, 0x40, 0x02}, {0x01, 0x3F, 0xC4, 0x00, 0x08}},
        // Black and white pairs from 8-bit bytes: the same as from words.
        {"8-bit bytes, two pairs", kVideoFormat8Bit422,
         {0x80, 0x10, 0x80, 0x10, 0x80, 0xEB, 0x80, 0xEB},
         {0x80, 0x04, 0x08, 0x00, 0x40, 0x80, 0x3A, 0xC8, 0x03, 0xAC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t pairs = c.expected.size() / kPairBytes10;
        std::vector<std::uint8_t> out(c.expected.size() + 8, kGuard);
        Pack422Pairs10(c.source.data(), c.format, pairs, out.data());
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + c.expected.size()), c.expected);
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + c.expected.size(), out.end()),
                  std::vector<std::uint8_t>(8, kGuard));
    }
}

TEST(Pack422Pairs10Test, FillsOneColourAndNothingPastIt) {
    // Cb/Cr 512, Y 64: 1000000000 0001000000 1000000000 0001000000.
    const std::vector<std::uint8_t> black = {0x80, 0x04, 0x08, 0x00, 0x40};
    for (const std::size_t pairs : {0u, 1u, 3u}) {
        SCOPED_TRACE(pairs);
        std::vector<std::uint8_t> out(pairs * kPairBytes10 + 8, kGuard);
        Fill422Pairs10(64, 512, pairs, out.data());
        for (std::size_t i = 0; i < pairs; ++i)
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + i * 5, out.begin() + i * 5 + 5), black);
        EXPECT_EQ(std::vector<std::uint8_t>(out.end() - 8, out.end()), std::vector<std::uint8_t>(8, kGuard));
    }
}

}  // namespace
}  // namespace kestrum::outputs
