/*
 * Checks how 16-bit audio is cut into RTP packets of 24-bit samples. AudioShapeFor turns sample
 * rate, channel count and payload limit into a packet shape, and an AudioPacketiser built from
 * that shape collects pushed samples and appends each full packet to the caller's list. The
 * packetiser advances the sequence count in the RtpStreamState it was given, while its own sample
 * position supplies the timestamps. Samples left over from one push wait for the next, unless
 * Restart comes between.
 */
#include "outputs/st2110/packet/audio_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "outputs/st2110/packet/rtp_header.h"

namespace kestrum::st2110 {
namespace {

TEST(AudioPackets, ShapeByChannelCountTable) {
    struct Case {
        std::uint32_t rate, channels;
        std::size_t limit;
        std::uint32_t samples, packetTimeUs;
        const char* ptime;
    } cases[] = {
        {48000, 2, kStandardUdpPayloadBytes, 48, 1000, "1"},
        {48000, 8, kStandardUdpPayloadBytes, 48, 1000, "1"},
        {48000, 9, kStandardUdpPayloadBytes, 6, 125, "0.125"},
        {48000, 16, kStandardUdpPayloadBytes, 6, 125, "0.125"},
        {48000, 64, kStandardUdpPayloadBytes, 6, 125, "0.125"},  // 1152 bytes of samples
        {96000, 8, kExtendedUdpPayloadBytes, 96, 1000, "1"},
        {96000, 8, kStandardUdpPayloadBytes, 0, 1000, "1"},       // 2304 bytes: does not fit
        {48000, 65, kExtendedUdpPayloadBytes, 0, 1000, "1"},
        {44100, 2, kStandardUdpPayloadBytes, 0, 1000, "1"},
    };
    // The step from 8 to 9 channels is where 1 ms stops fitting: 48 samples * 9 channels * 3 bytes
    // is 1296, against 1152 for 8 channels, so the shape drops to 6 samples.
    for (const auto& c : cases) {
        const AudioPacketShape shape = AudioShapeFor(c.rate, c.channels, c.limit);
        EXPECT_EQ(shape.samplesPerPacket, c.samples) << c.rate << " Hz, " << c.channels << " channels";
        // Zero samples means no shape was found; the time and text in those rows are not compared.
        if (c.samples == 0) continue;
        EXPECT_EQ(shape.packetTimeUs, c.packetTimeUs);
        EXPECT_STREQ(PacketTimeText(shape), c.ptime);
    }
}

TEST(AudioPackets, HandLabelledL24PacketsAcrossPushes) {
    const AudioPacketShape shape = AudioShapeFor(48000, 2, kStandardUdpPayloadBytes);
    RtpStreamState rtp{97, 0x01020304, 0xFFFF};
    // The start lies above 32 bits on purpose: only the low half, 0x10, can appear in the
    // timestamp, while nextSample keeps the full value.
    AudioPacketiser packetiser(shape, rtp, 0x1'0000'0010ULL);
    // 49 sample frames, then 47: two packets of 48, neither before its 48th.
    std::vector<std::uint8_t> first(49 * 4, 0), second(47 * 4, 0);
    const std::uint8_t frame0[] = {0x34, 0x12, 0xFE, 0xFF};  // 0x1234, -2 (little-endian)
    std::memcpy(first.data(), frame0, 4);
    // Frame 48 arrives with the first push but belongs to the second packet, so it shows that the
    // left-over frame is kept and comes out first.
    const std::uint8_t frame48[] = {0x01, 0x80, 0xFF, 0x7F};  // -32767, 32767
    std::memcpy(first.data() + 48 * 4, frame48, 4);
    std::vector<std::vector<std::uint8_t>> packets;
    packetiser.Push(first, packets);
    ASSERT_EQ(packets.size(), 1u);
    packetiser.Push(second, packets);
    ASSERT_EQ(packets.size(), 2u);

    // Twelve header bytes, then the first frame in big-endian order with a zero byte appended to
    // each sample: 0x1234 becomes 12 34 00 and -2 becomes FF FE 00.
    const std::uint8_t header0[] = {0x80, 97, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10, 0x01, 0x02, 0x03, 0x04,
                                    0x12, 0x34, 0x00, 0xFF, 0xFE, 0x00};
    ASSERT_EQ(packets[0].size(), kRtpHeaderBytes + 48 * 2 * 3);
    EXPECT_EQ(std::vector<std::uint8_t>(packets[0].begin(), packets[0].begin() + 18),
              std::vector<std::uint8_t>(std::begin(header0), std::end(header0)));
    // The sequence wraps; the timestamp moves on by 48 samples.
    const std::uint8_t header1[] = {0x80, 97, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0x02, 0x03, 0x04,
                                    0x80, 0x01, 0x00, 0x7F, 0xFF, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(packets[1].begin(), packets[1].begin() + 18),
              std::vector<std::uint8_t>(std::begin(header1), std::end(header1)));
    EXPECT_EQ(packetiser.nextSample(), 0x1'0000'0010ULL + 96);
    // The count runs past 16 bits, 0xFFFF + 2 = 0x10001, and the header carries only its low 16
    // bits.
    EXPECT_EQ(rtp.sequence, 0x10001u) << "the stream's one count goes on";

    // After a gap the next packet starts where it is told, without the
    // samples that were waiting.
    packetiser.Push(std::vector<std::uint8_t>(10 * 4, 0), packets);
    // Waiting samples count as taken: 96 already sent plus 10 still held gives 106.
    EXPECT_EQ(packetiser.nextSample(), 0x1'0000'0010ULL + 106);
    packetiser.Restart(5000);
    packetiser.Push(std::vector<std::uint8_t>(48 * 4, 0), packets);
    ASSERT_EQ(packets.size(), 3u);
    // Bytes 4 to 7 hold the timestamp, most significant byte first.
    EXPECT_EQ(packets[2][4] << 24 | packets[2][5] << 16 | packets[2][6] << 8 | packets[2][7], 5000);
}

}  // namespace
}  // namespace kestrum::st2110
