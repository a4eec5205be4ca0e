// End to end on 127.0.0.1 with receivers nobody here wrote: ffmpeg reads the
// video stream through the SDP file the output wrote, GStreamer's own
// depayloaders take video and audio; what comes back must be the wipe and
// the tone that were sent, frame after frame.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
                                " ffmpeg -nostdin -hide_banner -loglevel warning -protocol_whitelist file,udp,rtp -i " +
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
    // the next wipe, but for packets its socket lost (it says "missed") and
    // frames the output counted as missing (black, when the feeder was late).
    std::ifstream log(folder_ + "/ffmpeg.log");
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    std::uint64_t missed = 0;
    // "RTP: missed N packets"
    for (std::size_t at = said.find("missed "); at != std::string::npos; at = said.find("missed ", at + 1))
        missed += std::strtoull(said.c_str() + at + 7, nullptr, 10);
    const std::uint64_t missing = opened.control.Stats().framesMissing;
    EXPECT_LE(static_cast<std::uint64_t>(received.Breaks()), 1 + 2 * (missed + missing)) << said;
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

// Packets the receiving socket lost before the receiver saw them: the
// sequence numbers of the raw RTP packets, in the order they came. A busy
// machine drops datagrams on loopback; those are the receiver's loss, not a
// fault of the sender.
std::uint64_t LostPackets(const std::vector<std::vector<std::uint8_t>>& packets) {
    std::uint64_t lost = 0;
    bool first = true;
    std::uint16_t previous = 0;
    for (const auto& packet : packets) {
        if (packet.size() < 12) continue;
        const auto sequence = static_cast<std::uint16_t>((packet[2] << 8) | packet[3]);
        if (!first) {
            const auto step = static_cast<std::uint16_t>(sequence - previous);
            // A step back or a repeat counts as one fault seen at the receiver.
            lost += step >= 1 && step < 0x8000 ? step - 1u : 1u;
        }
        first = false;
        previous = sequence;
    }
    return lost;
}

// A receiving pipeline: udpsrc with a large socket buffer, a tee that hands
// the raw RTP packets to appsink "rtp" (to count what the socket lost) and the
// depayloading branch `tail`, which ends in appsink "out".
struct Receiver {
    GstElement* pipeline = nullptr;
    Receiver(std::uint16_t port, const std::string& caps, const std::string& tail) {
        const std::string description = "udpsrc address=127.0.0.1 port=" + std::to_string(port) +
                                        " buffer-size=4194304 caps=\"" + caps +
                                        "\" ! tee name=t t. ! queue ! appsink name=rtp sync=false max-buffers=0 t. ! "
                                        "queue ! " + tail;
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
    GstElement* Sink(const char* name = "out") const { return gst_bin_get_by_name(GST_BIN(pipeline), name); }
    // Every raw packet the socket gave so far.
    std::vector<std::vector<std::uint8_t>> Packets() const {
        GstElement* sink = Sink("rtp");
        std::vector<std::vector<std::uint8_t>> packets;
        for (auto more = Pull(sink, 1, std::chrono::seconds(1)); !more.empty(); more = Pull(sink, 1, std::chrono::seconds(1)))
            packets.insert(packets.end(), more.begin(), more.end());
        gst_object_unref(sink);
        return packets;
    }
};

// The 16-bit value of the 400 Hz tone (120 samples a period at 48 kHz) at `phase`.
std::int32_t ToneAt(std::size_t phase) {
    return static_cast<std::int16_t>(32767.0 * std::sin(2 * M_PI * static_cast<double>(phase % 120) / 120));
}

// The phase at which the eight samples from `at` are the tone, or -1.
int PhaseAt(const std::vector<std::int32_t>& samples, std::size_t at) {
    if (at + 8 > samples.size()) return -1;
    for (int candidate = 0; candidate < 120; ++candidate) {
        bool fits = true;
        for (std::size_t i = 0; i < 8 && fits; ++i)
            fits = std::abs(samples[at + i] - ToneAt(static_cast<std::size_t>(candidate) + i)) <= 1;
        if (fits) return candidate;
    }
    return -1;
}

// Follows the tone sample by sample. Where the receiver lost a packet the
// phase jumps; where the output played a frame it did not have (counted in
// its statistics) there is silence; after either the tone must go on. A
// sample that is neither tone nor such silence is a fault of the sender.
struct ToneWalk {
    std::size_t jumps = 0;
    std::size_t silences = 0;
    std::size_t off = 0;
};
ToneWalk WalkTone(const std::vector<std::int32_t>& samples, std::size_t start, int phase) {
    ToneWalk walk;
    std::size_t expected = static_cast<std::size_t>(phase);
    for (std::size_t i = start; i < samples.size(); ++i, ++expected) {
        if (std::abs(samples[i] - ToneAt(expected)) <= 1) continue;
        bool silent = false;
        if (i + 8 <= samples.size() && std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(i),
                                                   samples.begin() + static_cast<std::ptrdiff_t>(i + 8),
                                                   [](std::int32_t sample) { return sample == 0; })) {
            silent = true;
            ++walk.silences;
            while (i < samples.size() && samples[i] == 0) ++i;
        }
        const int resumed = PhaseAt(samples, i);
        if (resumed < 0) {
            if (i < samples.size() && i + 8 <= samples.size()) ++walk.off;
            continue;
        }
        if (!silent) ++walk.jumps;
        expected = static_cast<std::size_t>(resumed);
    }
    return walk;
}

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
        Receiver video(videoPort_,
                       std::string("application/x-rtp,media=video,clock-rate=90000,encoding-name=RAW,"
                                   "sampling=YCbCr-4:2:2,depth=(string)") + c.depth +
                           ",width=(string)64,height=(string)8,colorimetry=BT709,payload=96",
                       "rtpvrawdepay ! videoconvert ! video/x-raw,format=UYVY ! appsink name=out sync=false "
                       "max-buffers=1000");
        Receiver audio(audioPort_, "application/x-rtp,media=audio,clock-rate=48000,encoding-name=L24,channels=2,payload=97",
                       "rtpL24depay ! appsink name=out sync=false max-buffers=100000");
        ASSERT_TRUE(video.pipeline && audio.pipeline);
        OpenedGst opened = OpenWith(Config(videoPort_, audioPort_, folder_, c.pixels));
        ASSERT_EQ(opened.openResult, S_OK);
        std::vector<std::vector<std::uint8_t>> pictures;
        std::vector<std::vector<std::uint8_t>> slices;
        std::uint64_t videoLost = 0;
        std::uint64_t audioLost = 0;
        {
            Feeder feeder(opened.video.Get(), 8);
            GstElement* videoSink = video.Sink();
            GstElement* audioSink = audio.Sink();
            pictures = Pull(videoSink, 50, std::chrono::seconds(20 * KESTRUM_TEST_SLOWDOWN));
            slices = Pull(audioSink, 4000, std::chrono::seconds(10 * KESTRUM_TEST_SLOWDOWN));
            gst_object_unref(videoSink);
            gst_object_unref(audioSink);
            videoLost = LostPackets(video.Packets());
            audioLost = LostPackets(audio.Packets());
        }
        // Frames the feeder was too late for (a busy machine) go out as black
        // and silence, and the output counts them.
        const std::uint64_t missing = opened.control.Stats().framesMissing;
        const auto digests = WipeDigests();
        const std::string black = Md5(WipeUyvy(kWidth, kHeight, kWidth));
        Sequence received;
        for (const auto& picture : pictures) received.positions.push_back(Classify(digests, picture, black));
        ASSERT_EQ(received.positions.size(), 50u);
        EXPECT_GE(received.Wipes(), 30u);
        // A picture lost at the receiver breaks the sequence where it was and
        // where it resumes; nothing else may.
        EXPECT_LE(static_cast<std::uint64_t>(received.Breaks()), 2 * (videoLost + missing))
            << videoLost << " video packets lost at the receiver, " << missing << " frames missing at the output";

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
        const int phase = PhaseAt(samples, start);
        ASSERT_GE(phase, 0) << "no 400 Hz tone at the start";
        // Every sample that arrived is the tone; its phase jumps only where
        // the receiver lost packets.
        const ToneWalk walk = WalkTone(samples, start, phase);
        EXPECT_EQ(walk.off, 0u) << "of " << samples.size() - start << " samples";
        EXPECT_LE(walk.jumps, audioLost) << audioLost << " audio packets lost at the receiver";
        EXPECT_LE(walk.silences, missing) << missing << " frames missing at the output";
    }
}

}  // namespace
}  // namespace kestrum::gst_output::test
