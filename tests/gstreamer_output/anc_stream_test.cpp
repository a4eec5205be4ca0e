// The ST 2110-40 stream on 127.0.0.1: keep-alive packets put on a VBI line
// come back in RFC 8331 packets word for word, on the right line, with the
// message numbers that were sent, read by a parser written for this test.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "gst_test_support.h"

namespace kestrum::gst_output::test {
namespace {

class BitReader {
public:
    BitReader(const std::vector<std::uint8_t>& bytes, std::size_t start) : bytes_(bytes), bit_(start * 8) {}
    bool Has(std::size_t bits) const { return bit_ + bits <= bytes_.size() * 8; }
    std::uint32_t Get(int bits) {
        std::uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++bit_)
            value = (value << 1) | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
        return value;
    }
    std::size_t Bit() const { return bit_; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t bit_;
};

struct ReceivedAnc {
    bool marker = false;
    std::uint32_t payloadType = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t length = 0;
    std::uint32_t count = 0;
    std::uint32_t field = 0;
    std::uint32_t colour = 0;
    std::uint32_t line = 0;
    std::uint32_t offset = 0;
    std::vector<std::uint16_t> words;
};

bool Parse(const std::vector<std::uint8_t>& packet, ReceivedAnc& out) {
    if (packet.size() < 24 || (packet[0] >> 6) != 2) return false;
    out.marker = (packet[1] & 0x80) != 0;
    out.payloadType = packet[1] & 0x7F;
    out.timestamp = (std::uint32_t{packet[4]} << 24) | (packet[5] << 16) | (packet[6] << 8) | packet[7];
    BitReader bits(packet, 12);
    bits.Get(16);  // extended sequence number
    out.length = bits.Get(16);
    out.count = bits.Get(8);
    out.field = bits.Get(2);
    bits.Get(22);
    out.colour = bits.Get(1);
    out.line = bits.Get(11);
    out.offset = bits.Get(12);
    bits.Get(8);
    for (int i = 0; i < 3 && bits.Has(10); ++i) out.words.push_back(static_cast<std::uint16_t>(bits.Get(10)));
    if (out.words.size() < 3) return false;
    const std::size_t rest = (out.words[2] & 0xFF) + 1u;
    for (std::size_t i = 0; i < rest && bits.Has(10); ++i) out.words.push_back(static_cast<std::uint16_t>(bits.Get(10)));
    return out.words.size() == rest + 3;
}

TEST(GstAncStreamTest, KeepAlivesComeBackWordForWord) {
    for (const std::int32_t vbiFormat : {kVbiFormat10Bit, kVbiFormat8Bit}) {
        SCOPED_TRACE(vbiFormat == kVbiFormat10Bit ? "10-bit VBI line" : "8-bit VBI line");
        ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
        const TempDir scratch;
        const std::string folder = scratch.Path();
        const std::uint16_t ancPort = FreeUdpPort();
        std::string description = "udpsrc address=127.0.0.1 port=" + std::to_string(ancPort) +
                                  " caps=application/x-rtp ! appsink name=out sync=false max-buffers=1000";
        GstElement* receiver = gst_parse_launch(description.c_str(), nullptr);
        ASSERT_TRUE(receiver);
        gst_element_set_state(receiver, GST_STATE_PLAYING);
        GstElement* sink = gst_bin_get_by_name(GST_BIN(receiver), "out");

        OpenedGst opened = OpenWith("720p50,size=64x8,channels=2,sink=st2110,address=127.0.0.1,video-port=" +
                                    std::to_string(FreeUdpPort()) + ",audio-port=" + std::to_string(FreeUdpPort()) +
                                    ",anc-port=" + std::to_string(ancPort) + ",sdp=" + folder + ":Ancillary");
        ASSERT_EQ(opened.openResult, S_OK);
        ASSERT_TRUE(opened.vbi);
        std::vector<std::vector<std::uint8_t>> packets;
        {
            Feeder feeder(opened.video.Get(), 8, {}, {opened.vbi.Get(), 3, vbiFormat});
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10 * KESTRUM_TEST_SLOWDOWN);
            while (packets.size() < 25 && std::chrono::steady_clock::now() < end) {
                GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 200 * GST_MSECOND);
                if (!sample) continue;
                GstMapInfo map;
                GstBuffer* buffer = gst_sample_get_buffer(sample);
                if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    packets.emplace_back(map.data, map.data + map.size);
                    gst_buffer_unmap(buffer, &map);
                }
                gst_sample_unref(sample);
            }
        }
        gst_object_unref(sink);
        gst_element_set_state(receiver, GST_STATE_NULL);
        gst_object_unref(receiver);

        ASSERT_EQ(packets.size(), 25u);
        std::uint32_t previousNumber = 0;
        std::uint32_t previousTimestamp = 0;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            ReceivedAnc anc;
            ASSERT_TRUE(Parse(packets[i], anc)) << i;
            EXPECT_TRUE(anc.marker);
            EXPECT_EQ(anc.payloadType, 100u);
            EXPECT_EQ(anc.length, packets[i].size() - 20) << "octets after the payload's first 8";
            EXPECT_EQ(packets[i].size() % 4, 0u);
            EXPECT_EQ(anc.count, 1u);
            EXPECT_EQ(anc.field, 0u) << "progressive";
            EXPECT_EQ(anc.colour, 0u);
            EXPECT_EQ(anc.line, 7u + 3u) << "the first VBI line plus the line put";
            EXPECT_EQ(anc.offset, 0xFFFu);
            const std::uint32_t number = anc.words[14] & 0xFF;  // user word 11: the message number
            EXPECT_EQ(anc.words, KeepAliveWords(static_cast<std::uint8_t>(number))) << i;
            if (i > 0) {
                EXPECT_EQ(number, (previousNumber + 1) % 256) << "one keep-alive a frame, in order";
                EXPECT_EQ(anc.timestamp - previousTimestamp, 1800u) << "the 90 kHz time of one 50 Hz frame";
            }
            previousNumber = number;
            previousTimestamp = anc.timestamp;
        }
        const std::vector<std::string> sdp = opened.control.SdpFiles();
        ASSERT_EQ(sdp.size(), 3u);
        std::stringstream text;
        text << std::ifstream(sdp[1]).rdbuf();
        EXPECT_NE(text.str().find("a=rtpmap:100 smpte291/90000"), std::string::npos) << text.str();
        EXPECT_NE(text.str().find("DID_SDID={0x41,0x07}"), std::string::npos) << text.str();
    }
    SetConfigurationText(std::nullopt);
}

}  // namespace
}  // namespace kestrum::gst_output::test
