#include "outputs/st2110/packet/video_packets.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "outputs/st2110/packet/pgroup_pack.h"
#include "outputs/st2110/packet/rtp_header.h"
#include "playout/output_library.h"

namespace kestrum::st2110 {
namespace {

TEST(VideoPackets, HandLabelledPacketOfASecondField) {
    // 8 pixels, 8-bit: 16 bytes a row; a limit of 20 bytes holds 3 pgroups,
    // so each row goes in two packets of 2 pgroups.
    const VideoPictureShape shape{8, 2, 8, true};
    const auto plan = PlanVideoPackets(shape, 20);
    ASSERT_EQ(plan.size(), 4u);
    std::vector<std::uint8_t> picture(32);
    std::iota(picture.begin(), picture.end(), std::uint8_t{0});
    const auto packet = BuildVideoPacket(plan[3], true, 96, 0x00012345, 0x11223344, 0xAABBCCDD, picture);
    const std::vector<std::uint8_t> expected = {
        0x80, 0xE0, 0x23, 0x45,  // V=2; marker, PT 96; sequence low 16 bits
        0x11, 0x22, 0x33, 0x44,  // timestamp
        0xAA, 0xBB, 0xCC, 0xDD,  // SSRC
        0x00, 0x01,              // extended sequence number
        0x00, 0x08,              // length: 2 pgroups
        0x80, 0x01,              // F = 1 (second field), row 1
        0x00, 0x04,              // C = 0, offset 4 pixels
        24, 25, 26, 27, 28, 29, 30, 31};
    EXPECT_EQ(packet, expected);
    EXPECT_FALSE(plan[0].marker || plan[1].marker || plan[2].marker);
    EXPECT_EQ(plan[1].pixelOffset, 4u);
    EXPECT_EQ(plan[2].row, 1u);
}

TEST(VideoPackets, FirstFieldAndProgressiveHaveFBitClear) {
    const VideoPictureShape shape{6, 1, 10, false};
    const auto plan = PlanVideoPackets(shape, kStandardUdpPayloadBytes);
    ASSERT_EQ(plan.size(), 1u);
    std::vector<std::uint8_t> picture(15, 0x5A);
    const auto packet = BuildVideoPacket(plan[0], false, 98, 7, 0, 0, picture);
    ASSERT_EQ(packet.size(), kVideoHeaderBytes + 15);
    EXPECT_EQ(packet[1], 0x80 | 98);  // marker: last packet of the picture
    EXPECT_EQ(packet[14], 0x00);
    EXPECT_EQ(packet[15], 15);  // 3 pgroups of 5 bytes
    EXPECT_EQ(packet[16], 0x00);
    EXPECT_EQ(packet[17], 0x00);
}

TEST(VideoPackets, RowsCutWithinTheUdpLimitTable) {
    struct Case {
        std::uint32_t width, rows;
        std::uint8_t depth;
        std::size_t limit;
        std::size_t packetsPerRow, largestData;
    } cases[] = {
        {1920, 1080, 8, kStandardUdpPayloadBytes, 3, 1280},   // 3840 bytes a row
        {1920, 1080, 10, kStandardUdpPayloadBytes, 4, 1200},  // 4800 bytes a row
        {1920, 540, 10, kStandardUdpPayloadBytes, 4, 1200},   // a field of 1080i
        {3840, 2160, 10, kStandardUdpPayloadBytes, 7, 1375},  // 1920 pgroups: 2 x 275 + 5 x 274
        {1920, 1080, 8, kExtendedUdpPayloadBytes, 1, 3840},
        {3840, 2160, 10, kExtendedUdpPayloadBytes, 2, 4800},
        {720, 288, 8, kStandardUdpPayloadBytes, 1, 1440},
    };
    for (const auto& c : cases) {
        const VideoPictureShape shape{c.width, c.rows, c.depth, false};
        const auto plan = PlanVideoPackets(shape, c.limit);
        ASSERT_EQ(plan.size(), c.packetsPerRow * c.rows) << c.width << "x" << c.rows;
        std::size_t largest = 0, total = 0, markers = 0;
        for (const auto& p : plan) {
            largest = std::max<std::size_t>(largest, p.dataBytes);
            total += p.dataBytes;
            markers += p.marker ? 1 : 0;
            EXPECT_LE(kVideoHeaderBytes - kRtpHeaderBytes + p.dataBytes + kRtpHeaderBytes, c.limit);
            EXPECT_EQ(p.dataBytes % PgroupBytes(c.depth), 0u);
        }
        EXPECT_EQ(largest, c.largestData);
        EXPECT_EQ(total, RowBytes(shape) * c.rows);  // every byte once
        EXPECT_EQ(markers, 1u);
        EXPECT_TRUE(plan.back().marker);
        EXPECT_EQ(plan.back().row, c.rows - 1);
    }
}

TEST(VideoPackets, ShapesItCannotSendGiveNoPlan) {
    const struct {
        VideoPictureShape shape;
        std::size_t limit;
    } cases[] = {{{7, 2, 8, false}, 1460}, {{8, 2, 12, false}, 1460}, {{8, 0, 8, false}, 1460},
                 {{8, 2, 10, false}, 12}, {{8, 40000, 8, false}, 1460}};
    for (const auto& c : cases) EXPECT_TRUE(PlanVideoPackets(c.shape, c.limit).empty());
}

TEST(PgroupPack, HandLabelledPixelGroups) {
    // Cb 512, Y0 64, Cr 512, Y1 940 as the program's 16-bit words (value << 6,
    // little-endian; each pixel: Y word, then Cb or Cr word).
    const std::uint8_t format9[] = {0x00, 0x10, 0x00, 0x80, 0x00, 0xEB, 0x00, 0x80};
    std::uint8_t out10[5] = {};
    PackPgroupRows(format9, sizeof format9, 1, kVideoFormat16Bit, 2, 10, out10);
    const std::uint8_t expected10[] = {0x80, 0x04, 0x08, 0x03, 0xAC};
    EXPECT_TRUE(std::equal(out10, out10 + 5, expected10));

    std::uint8_t out8[4] = {};
    PackPgroupRows(format9, sizeof format9, 1, kVideoFormat16Bit, 2, 8, out8);
    const std::uint8_t expected8[] = {0x80, 0x10, 0x80, 0xEB};
    EXPECT_TRUE(std::equal(out8, out8 + 4, expected8));

    // 8-bit input (Cb Y0 Cr Y1 bytes) widened to 10 bits.
    const std::uint8_t format2[] = {0x80, 0x10, 0x80, 0xEB, 0x11, 0x22, 0x33, 0x44};
    std::uint8_t copy[8] = {};
    PackPgroupRows(format2, 4, 2, kVideoFormat8Bit422, 2, 8, copy);
    EXPECT_TRUE(std::equal(copy, copy + 8, format2));
    PackPgroupRows(format2, 4, 1, kVideoFormat8Bit422, 2, 10, out10);
    EXPECT_TRUE(std::equal(out10, out10 + 5, expected10));

    std::uint8_t black[5] = {};
    FillBlackPgroupRows(1, 2, 10, black);
    const std::uint8_t expectedBlack[] = {0x80, 0x04, 0x08, 0x00, 0x40};
    EXPECT_TRUE(std::equal(black, black + 5, expectedBlack));
}

}  // namespace
}  // namespace kestrum::st2110
