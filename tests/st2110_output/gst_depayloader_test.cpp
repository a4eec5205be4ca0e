// End to end on 127.0.0.1 with GStreamer's own depayloaders as receivers,
// each a gst-launch-1.0 process of the test's (ended by its process id):
// rtpvrawdepay must give back the wipe at 8 and at 10 bits, frame after
// frame, and rtpL24depay the 400 Hz tone, sample for sample and continuous.
// What the receiving socket dropped (its count in /proc/net/udp) is the
// receiver's loss, not a fault of the sender.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gstreamer/support/child_process.h"
#include "st2110_test_support.h"

namespace kestrum::st2110::test {
namespace {

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 8;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight * 2;  // UYVY
constexpr std::size_t kPictures = 50;
constexpr std::size_t kSampleBytes = 2 * 3;  // two channels of S24BE
constexpr std::size_t kToneSamples = 24000;  // half a second

// The socket bound to 127.0.0.1:port: whether there is one, and the
// datagrams it dropped for want of room.
struct SocketState {
    bool bound = false;
    std::uint64_t drops = 0;
};
SocketState UdpSocketOn(std::uint16_t port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        if (line.find(local) == std::string::npos) continue;
        const auto last = line.find_last_of(' ');
        return {true, std::strtoull(line.c_str() + last + 1, nullptr, 10)};
    }
    return {};
}

// The first `size` bytes of the file.
std::vector<std::uint8_t> ReadBytes(const std::string& path, std::size_t size) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

std::size_t FileSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<std::size_t>(file.tellg()) : 0;
}

// gst-launch-1.0 receiving on `port` into `tail`, which ends in a file.
std::unique_ptr<test_gst::ChildProcess> StartReceiver(std::uint16_t port, const std::string& caps,
                                                      std::vector<std::string> tail, const std::string& log) {
    std::vector<std::string> argv = {"gst-launch-1.0", "-q", "udpsrc", "address=127.0.0.1",
                                     "port=" + std::to_string(port), "buffer-size=8388608", "caps=" + caps, "!"};
    argv.insert(argv.end(), tail.begin(), tail.end());
    test_gst::ChildOptions options;
    options.stderrPath = log;
    return test_gst::ChildProcess::Start(argv, options);
}

// Wipe positions in the order the pictures came: -2 for black (before the
// first committed frame, or a frame the output had not got), -1 for a
// picture that is no wipe (a partial one, where the receiver lost packets).
std::vector<std::int32_t> WipeEdges(const std::vector<std::uint8_t>& pictures) {
    std::map<std::vector<std::uint8_t>, std::int32_t> wipes;
    for (std::int32_t edge = 0; edge < kWidth; ++edge)
        wipes[WipePicture(kWidth, kHeight, edge, kVideoFormat8Bit422)] = edge;
    wipes[WipePicture(kWidth, kHeight, kWidth, kVideoFormat8Bit422)] = -2;
    std::vector<std::int32_t> edges;
    for (std::size_t at = 0; at + kFrameBytes <= pictures.size(); at += kFrameBytes) {
        const std::vector<std::uint8_t> picture(pictures.begin() + static_cast<std::ptrdiff_t>(at),
                                                pictures.begin() + static_cast<std::ptrdiff_t>(at + kFrameBytes));
        const auto found = wipes.find(picture);
        edges.push_back(found == wipes.end() ? -1 : found->second);
    }
    return edges;
}

// Pictures after the first wipe that are not the wipe after the one before.
std::size_t Breaks(const std::vector<std::int32_t>& edges) {
    const auto first = std::find_if(edges.begin(), edges.end(), [](std::int32_t e) { return e >= 0; });
    std::size_t breaks = 0;
    for (auto e = first; e != edges.end() && e + 1 != edges.end(); ++e)
        breaks += *(e + 1) < 0 || *(e + 1) != (*e + 1) % kWidth;
    return breaks;
}

// The phase (of the 120 samples a period) at which the eight samples from
// `at` are exactly the tone, or -1.
int PhaseAt(const std::vector<std::int32_t>& samples, std::size_t at) {
    if (at + 8 > samples.size()) return -1;
    for (int candidate = 0; candidate < 120; ++candidate) {
        bool fits = true;
        for (std::size_t i = 0; i < 8 && fits; ++i) fits = samples[at + i] == ToneSample(std::uint64_t(candidate) + i);
        if (fits) return candidate;
    }
    return -1;
}

// Follows the tone sample by sample. Where the receiver lost a packet or the
// sender skipped a period the phase jumps; a frame the output did not have
// is silence; after either the tone must go on. A sample that is neither is
// a fault of the sender.
struct ToneWalk {
    std::size_t jumps = 0;
    std::size_t silences = 0;
    std::size_t off = 0;
};
ToneWalk WalkTone(const std::vector<std::int32_t>& samples, std::size_t start, int phase) {
    ToneWalk walk;
    std::uint64_t expected = static_cast<std::uint64_t>(phase);
    for (std::size_t i = start; i < samples.size(); ++i, ++expected) {
        if (samples[i] == ToneSample(expected)) continue;
        const std::size_t from = i;
        while (i < samples.size() && samples[i] == 0) ++i;
        const bool silent = i - from >= 8;
        walk.silences += silent;
        const int resumed = PhaseAt(samples, i);
        if (resumed < 0) {
            walk.off += i + 8 <= samples.size();
            continue;
        }
        walk.jumps += !silent;
        expected = static_cast<std::uint64_t>(resumed);
    }
    return walk;
}

class St2110GstLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v gst-launch-1.0 >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "gst-launch-1.0 is not installed";
        ASSERT_TRUE(scratch_.Valid());
    }
    void TearDown() override { SetConfigurationText(std::nullopt); }
    test_gst::TempDir scratch_;
};

TEST_F(St2110GstLoopbackTest, DepayloadersGetTheWipeAndTheTone) {
    const struct {
        const char* pixels;
        const char* depth;
    } cases[] = {{",pixels=8", "8"}, {"", "10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("depth ") + c.depth);
        const std::uint16_t videoPort = FreeUdpPort();
        const std::uint16_t audioPort = FreeUdpPort();
        const std::string pictures = scratch_.File("pictures.uyvy");
        const std::string tone = scratch_.File("tone.s24be");
        // Received as UYVY either way: the 10-bit stream is depayloaded as
        // UYVP and converted without dither, which keeps the top 8 bits.
        auto video = StartReceiver(videoPort,
                                   std::string("application/x-rtp,media=video,clock-rate=90000,encoding-name=RAW,"
                                               "sampling=YCbCr-4:2:2,depth=(string)") +
                                       c.depth + ",width=(string)64,height=(string)8,colorimetry=BT709",
                                   {"rtpvrawdepay", "!", "videoconvert", "dither=none", "!",
                                    "video/x-raw,format=UYVY", "!", "filesink", "location=" + pictures,
                                    "buffer-mode=unbuffered"},
                                   scratch_.File("video.log"));
        auto audio = StartReceiver(audioPort,
                                   "application/x-rtp,media=audio,clock-rate=48000,encoding-name=L24,channels=2",
                                   {"rtpL24depay", "!", "filesink", "location=" + tone, "buffer-mode=unbuffered"},
                                   scratch_.File("audio.log"));
        ASSERT_TRUE(video && audio);
        // Both sockets bound before the first packet leaves.
        const auto bindBy = std::chrono::steady_clock::now() + std::chrono::seconds(10 * KESTRUM_TEST_SLOWDOWN);
        while ((!UdpSocketOn(videoPort).bound || !UdpSocketOn(audioPort).bound) &&
               std::chrono::steady_clock::now() < bindBy && video->Running() && audio->Running())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(UdpSocketOn(videoPort).bound && UdpSocketOn(audioPort).bound)
            << test_gst::ReadTextFile(scratch_.File("video.log"))
            << test_gst::ReadTextFile(scratch_.File("audio.log"));

        OpenedSt2110 opened = OpenWith("720p50,size=64x8,channels=2" + std::string(c.pixels) +
                                       ",clock=local,address=127.0.0.1,video-port=" + std::to_string(videoPort) +
                                       ",audio-port=" + std::to_string(audioPort) +
                                       ",anc-port=" + std::to_string(FreeUdpPort()) + ",sdp=" + scratch_.Path() +
                                       ":Depayloaders");
        ASSERT_EQ(opened.openResult, S_OK);
        // What the receivers had written, then the sockets' drops and the
        // output's counts: everything in those bytes arrived before the
        // drops were read, so a loss that touched them is counted.
        std::size_t pictureBytes = 0;
        std::size_t toneBytes = 0;
        SocketState videoSocket;
        SocketState audioSocket;
        Statistics stats;
        {
            Feeder feeder(opened, 6);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20 * KESTRUM_TEST_SLOWDOWN);
            while ((FileSize(pictures) < kPictures * kFrameBytes || FileSize(tone) < kToneSamples * kSampleBytes) &&
                   std::chrono::steady_clock::now() < end && video->Running() && audio->Running())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pictureBytes = FileSize(pictures);
            toneBytes = FileSize(tone);
            videoSocket = UdpSocketOn(videoPort);
            audioSocket = UdpSocketOn(audioPort);
            stats = opened.control.Stats();
        }
        video->Stop();
        audio->Stop();
        // Periods the output sent black (the feeder was late) or left out
        // (its send thread woke too late): it counted both.
        const std::uint64_t senderGaps = stats.framesMissing + stats.framesSkipped;

        const std::vector<std::int32_t> edges = WipeEdges(ReadBytes(pictures, pictureBytes));
        ASSERT_GE(edges.size(), kPictures) << test_gst::ReadTextFile(scratch_.File("video.log"));
        EXPECT_GE(std::count_if(edges.begin(), edges.end(), [](std::int32_t e) { return e >= 0; }), 30);
        // A picture lost or cut at the receiver breaks the sequence where it
        // was and where it resumes; so does a period of the sender's own
        // count; nothing else may.
        EXPECT_LE(Breaks(edges), 2 * (videoSocket.drops + senderGaps))
            << videoSocket.drops << " video datagrams dropped at the receiver, " << senderGaps
            << " periods missing or skipped at the output";

        // The tone: S24BE, both channels alike, each sample the program's
        // 16-bit value in the top two bytes, continuing after the silent start.
        const std::vector<std::uint8_t> bytes = ReadBytes(tone, toneBytes);
        std::vector<std::int32_t> samples;
        std::size_t unequal = 0;
        for (std::size_t at = 0; at + kSampleBytes <= bytes.size(); at += kSampleBytes) {
            unequal += !std::equal(&bytes[at], &bytes[at + 3], &bytes[at + 3]) || bytes[at + 2] != 0;
            samples.push_back(static_cast<std::int16_t>(bytes[at] << 8 | bytes[at + 1]));
        }
        EXPECT_EQ(unequal, 0u) << "sample frames whose channels differ or whose low byte is not zero";
        std::size_t start = 0;
        while (start + 1 < samples.size() && samples[start] == 0 && samples[start + 1] == 0) ++start;
        ASSERT_GT(samples.size(), start + 4800) << "at least 0.1 s of tone"
                                                << test_gst::ReadTextFile(scratch_.File("audio.log"));
        const int phase = PhaseAt(samples, start);
        ASSERT_GE(phase, 0) << "no 400 Hz tone at the start";
        const ToneWalk walk = WalkTone(samples, start, phase);
        EXPECT_EQ(walk.off, 0u) << "of " << samples.size() - start << " samples";
        EXPECT_LE(walk.jumps + walk.silences, audioSocket.drops + senderGaps)
            << audioSocket.drops << " audio datagrams dropped at the receiver, " << senderGaps
            << " periods missing or skipped at the output";
        EXPECT_EQ(stats.sendErrors, 0u);
    }
}

}  // namespace
}  // namespace kestrum::st2110::test
