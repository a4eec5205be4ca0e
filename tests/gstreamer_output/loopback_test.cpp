// End to end on 127.0.0.1 with receivers nobody here wrote: ffmpeg reads the
// video stream through the SDP file the output wrote, GStreamer's own
// depayloaders take video and audio; what comes back must be the wipe and
// the tone that were sent, frame after frame.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "gst_test_support.h"

namespace kestrum::gst_output::test {
namespace {

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 8;

std::string Md5(const std::vector<std::uint8_t>& bytes) {
    gchar* text = g_compute_checksum_for_data(G_CHECKSUM_MD5, bytes.data(), bytes.size());
    std::string md5(text);
    g_free(text);
    return md5;
}

// The md5 of each of the 8-bit wipe pictures, by wipe position.
std::map<std::string, std::int32_t> WipeDigests() {
    std::map<std::string, std::int32_t> digests;
    for (std::int32_t position = 0; position < kWidth; ++position)
        digests[Md5(WipeUyvy(kWidth, kHeight, position))] = position;
    return digests;
}

// Wipe positions in the order they came: -1 for a picture that is no wipe,
// -2 for black (the start-up gap before the first committed frame).
struct Sequence {
    std::vector<std::int32_t> positions;
    // Frames after the leading black ones that do not follow the one before.
    int Breaks() const {
        int breaks = 0;
        std::size_t at = 0;
        while (at < positions.size() && positions[at] == -2) ++at;
        for (std::size_t i = at + 1; i < positions.size(); ++i)
            if (positions[i] < 0 || positions[i] != (positions[i - 1] + 1) % kWidth) ++breaks;
        return breaks;
    }
    std::size_t Wipes() const {
        std::size_t count = 0;
        for (std::int32_t p : positions) count += p >= 0;
        return count;
    }
};

std::int32_t Classify(const std::map<std::string, std::int32_t>& digests, const std::vector<std::uint8_t>& picture,
                      const std::string& black) {
    const std::string md5 = Md5(picture);
    if (md5 == black) return -2;
    auto found = digests.find(md5);
    return found == digests.end() ? -1 : found->second;
}

std::string Config(std::uint16_t videoPort, std::uint16_t audioPort, const std::string& folder, const char* pixels) {
    return std::string("720p50,size=64x8,channels=2,pixels=") + pixels +
           ",sink=st2110,address=127.0.0.1,video-port=" + std::to_string(videoPort) +
           ",audio-port=" + std::to_string(audioPort) + ",anc-port=" + std::to_string(FreeUdpPort()) +
           ",sdp=" + folder + ":Loopback";
}

class GstLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
        ASSERT_TRUE(scratch_.Valid());
        folder_ = scratch_.Path();
        videoPort_ = FreeUdpPort();
        audioPort_ = FreeUdpPort();
    }
    void TearDown() override { SetConfigurationText(std::nullopt); }

    TempDir scratch_;
    std::string folder_;
    std::uint16_t videoPort_ = 0;
    std::uint16_t audioPort_ = 0;
};

TEST_F(GstLoopbackTest, FfmpegDecodesTheWipeFromTheSdpFile) {
    OpenedGst opened = OpenWith(Config(videoPort_, audioPort_, folder_, "8"));
    ASSERT_EQ(opened.openResult, S_OK);
    const std::vector<std::string> sdp = opened.control.SdpFiles();
    ASSERT_EQ(sdp.size(), 3u);
    const std::string out = folder_ + "/frames.md5";
    const std::string command = "timeout -k 2 " + std::to_string(30 * KESTRUM_TEST_SLOWDOWN) +
                                " ffmpeg -nostdin -hide_banner -loglevel error -protocol_whitelist file,udp,rtp -i " +
                                sdp[0] + " -frames:v 60 -f framemd5 " + out + " 2>" + folder_ + "/ffmpeg.log";
    int status = -1;
    std::thread receiver([&] { status = std::system(command.c_str()); });
    {
        Feeder feeder(opened.video.Get(), 8);
        receiver.join();
    }
    ASSERT_EQ(status, 0) << std::ifstream(folder_ + "/ffmpeg.log").rdbuf();

    const auto digests = WipeDigests();
    const std::string black = Md5(WipeUyvy(kWidth, kHeight, kWidth));
    Sequence received;
    std::ifstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::string md5 = line.substr(line.find_last_of(", ") + 1);
        if (md5 == black) {
            received.positions.push_back(-2);
        } else {
            auto found = digests.find(md5);
            received.positions.push_back(found == digests.end() ? -1 : found->second);
        }
    }
    ASSERT_EQ(received.positions.size(), 60u);
    EXPECT_GE(received.Wipes(), 40u);
    // ffmpeg may start in the middle of a frame; after that, every picture is
    // the next wipe.
    EXPECT_LE(received.Breaks(), 1);
    EXPECT_EQ(opened.control.Stats().busErrors, 0u);
}

// Pulls buffers from an appsink until `count` came or the time is up.
std::vector<std::vector<std::uint8_t>> Pull(GstElement* sink, std::size_t count, std::chrono::seconds limit) {
    std::vector<std::vector<std::uint8_t>> buffers;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (buffers.size() < count && std::chrono::steady_clock::now() < end) {
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 200 * GST_MSECOND);
        if (!sample) continue;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            buffers.emplace_back(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    return buffers;
}

struct Receiver {
    GstElement* pipeline = nullptr;
    explicit Receiver(const std::string& description) {
        GError* error = nullptr;
        pipeline = gst_parse_launch(description.c_str(), &error);
        if (error) g_error_free(error);
        if (pipeline) gst_element_set_state(pipeline, GST_STATE_PLAYING);
    }
    ~Receiver() {
        if (!pipeline) return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    GstElement* Sink() const { return gst_bin_get_by_name(GST_BIN(pipeline), "out"); }
};

TEST_F(GstLoopbackTest, GstreamerDepayloadersGetTheWipeAndTheTone) {
    struct Case {
        const char* pixels;
        const char* depth;
    };
    for (const Case& c : {Case{"8", "8"}, Case{"16", "10"}}) {
        SCOPED_TRACE(std::string("pixels=") + c.pixels);
        videoPort_ = FreeUdpPort();
        audioPort_ = FreeUdpPort();
        // Received as UYVY either way: the 10-bit stream is depayloaded as
        // UYVP and converted, which keeps the top 8 bits of each sample.
        Receiver video("udpsrc address=127.0.0.1 port=" + std::to_string(videoPort_) +
                       " caps=\"application/x-rtp,media=video,clock-rate=90000,encoding-name=RAW,"
                       "sampling=YCbCr-4:2:2,depth=(string)" + c.depth +
                       ",width=(string)64,height=(string)8,colorimetry=BT709,payload=96\" ! rtpvrawdepay ! "
                       "videoconvert ! video/x-raw,format=UYVY ! appsink name=out sync=false max-buffers=1000");
        Receiver audio("udpsrc address=127.0.0.1 port=" + std::to_string(audioPort_) +
                       " caps=\"application/x-rtp,media=audio,clock-rate=48000,encoding-name=L24,channels=2,"
                       "payload=97\" ! rtpL24depay ! appsink name=out sync=false max-buffers=100000");
        ASSERT_TRUE(video.pipeline && audio.pipeline);
        OpenedGst opened = OpenWith(Config(videoPort_, audioPort_, folder_, c.pixels));
        ASSERT_EQ(opened.openResult, S_OK);
        std::vector<std::vector<std::uint8_t>> pictures;
        std::vector<std::vector<std::uint8_t>> slices;
        {
            Feeder feeder(opened.video.Get(), 8);
            GstElement* videoSink = video.Sink();
            GstElement* audioSink = audio.Sink();
            pictures = Pull(videoSink, 50, std::chrono::seconds(20 * KESTRUM_TEST_SLOWDOWN));
            slices = Pull(audioSink, 4000, std::chrono::seconds(10 * KESTRUM_TEST_SLOWDOWN));
            gst_object_unref(videoSink);
            gst_object_unref(audioSink);
        }
        const auto digests = WipeDigests();
        const std::string black = Md5(WipeUyvy(kWidth, kHeight, kWidth));
        Sequence received;
        for (const auto& picture : pictures) received.positions.push_back(Classify(digests, picture, black));
        ASSERT_EQ(received.positions.size(), 50u);
        EXPECT_GE(received.Wipes(), 30u);
        EXPECT_EQ(received.Breaks(), 0);

        // The tone: S24BE stereo, both channels alike, each sample the 16-bit
        // tone value shifted up, continuing across packets after the silent start.
        std::vector<std::int32_t> samples;
        for (const auto& slice : slices)
            for (std::size_t at = 0; at + 6 <= slice.size(); at += 6) {
                const auto left = static_cast<std::int32_t>((slice[at] << 24) | (slice[at + 1] << 16) |
                                                            (slice[at + 2] << 8)) >> 8;
                const auto right = static_cast<std::int32_t>((slice[at + 3] << 24) | (slice[at + 4] << 16) |
                                                             (slice[at + 5] << 8)) >> 8;
                EXPECT_EQ(left, right);
                samples.push_back(left >> 8);
            }
        std::size_t start = 0;
        while (start < samples.size() && samples[start] == 0 && start + 1 < samples.size() &&
               samples[start + 1] == 0)
            ++start;
        ASSERT_GT(samples.size(), start + 4800) << "at least 0.1 s of tone";
        // The phase of the first tone sample, then every sample must follow.
        int phase = -1;
        for (int candidate = 0; candidate < 120 && phase < 0; ++candidate) {
            bool fits = true;
            for (int i = 0; i < 8 && fits; ++i)
                fits = std::abs(samples[start + std::size_t(i)] -
                                static_cast<std::int16_t>(32767.0 * std::sin(2 * M_PI * ((candidate + i) % 120) / 120))) <= 1;
            if (fits) phase = candidate;
        }
        ASSERT_GE(phase, 0) << "no 400 Hz tone at the start";
        std::size_t off = 0;
        for (std::size_t i = start; i < samples.size(); ++i) {
            const auto expected =
                static_cast<std::int16_t>(32767.0 * std::sin(2 * M_PI * ((std::size_t(phase) + i - start) % 120) / 120));
            off += std::abs(samples[i] - expected) > 1;
        }
        EXPECT_EQ(off, 0u) << "of " << samples.size() - start << " samples";
    }
}

}  // namespace
}  // namespace kestrum::gst_output::test
