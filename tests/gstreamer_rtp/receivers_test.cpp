// The test-side receivers checked against streams that gst-launch-1.0 and
// ffmpeg produce or read on their own, so the end-to-end tests of the output
// stand on receivers that are known to work.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "gstreamer/support/child_process.h"
#include "gstreamer/support/ffmpeg_framemd5.h"
#include "gstreamer/support/headless_session.h"
#include "gstreamer/support/rtp_receivers.h"
#include "outputs/common/rtp/anc_rtp.h"
#include "outputs/common/rtp/sdp.h"

namespace kestrum::test_gst {
namespace {

using namespace std::chrono_literals;
constexpr auto kWait = std::chrono::seconds(15 * KESTRUM_TEST_SLOWDOWN);

// gst-launch-1.0 with `elements` as its pipeline, ended by the destructor.
std::unique_ptr<ChildProcess> Send(std::vector<std::string> elements) {
    elements.insert(elements.begin(), {"gst-launch-1.0", "-q"});
    return ChildProcess::Start(elements);
}

std::vector<std::string> VideoSender(uint16_t port, int frames, const std::string& pattern = "smpte",
                                     const std::string& format = "UYVY") {
    return {"videotestsrc", "pattern=" + pattern, "num-buffers=" + std::to_string(frames), "!",
            "video/x-raw,format=" + format + ",width=64,height=8,framerate=25/1", "!", "rtpvrawpay", "!",
            "udpsink", "host=127.0.0.1", "port=" + std::to_string(port), "sync=true"};
}

TEST(RtpReceivers, VideoFramesArriveWholeWithRisingTimestamps) {
    // Black in studio range, every pixel: U Y V Y = 128 16 128 16 in 8 bits;
    // in 10 bits the test source widens them by repeating the top bits,
    // 514 64 514 64, packed big-endian into five bytes.
    struct Case {
        uint32_t depth;
        const char* format;
        std::vector<uint8_t> pixelPair;
    };
    const Case cases[] = {
        {8, "UYVY", {128, 16, 128, 16}},
        {10, "UYVP", {0x80, 0x84, 0x08, 0x08, 0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::string error;
        auto receiver = VideoReceiver::Start({.depth = c.depth}, error);
        ASSERT_TRUE(receiver) << error;
        ASSERT_NE(receiver->Port(), 0) << "the bound port is read back";
        auto sender = Send(VideoSender(receiver->Port(), 10, "black", c.format));
        ASSERT_TRUE(sender);

        ASSERT_TRUE(receiver->WaitForFrames(10, kWait)) << receiver->Error();
        const std::vector<ReceivedBuffer> frames = receiver->Frames();
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(frames[i].bytes.size(), 64u / 2u * 8u * c.pixelPair.size()) << "one whole frame";
            for (size_t b = 0; b < frames[i].bytes.size(); ++b) {
                ASSERT_EQ(frames[i].bytes[b], c.pixelPair[b % c.pixelPair.size()]) << "byte " << b;
            }
            if (i > 0) {
                EXPECT_GT(frames[i].ptsNs, frames[i - 1].ptsNs);
            }
        }
    }
}

TEST(RtpReceivers, AudioArrivesInterleavedAndSignExtended) {
    std::string error;
    auto receiver = AudioReceiver::Start({.channels = 2}, error);
    ASSERT_TRUE(receiver) << error;
    // A 1 kHz sine at full scale on both channels, 0.2 s of it.
    auto sender = Send({"audiotestsrc", "freq=1000", "volume=1.0", "num-buffers=10", "samplesperbuffer=960", "!",
                        "audio/x-raw,format=S24BE,rate=48000,channels=2", "!", "rtpL24pay", "!", "udpsink",
                        "host=127.0.0.1", "port=" + std::to_string(receiver->Port()), "sync=true"});
    ASSERT_TRUE(sender);

    ASSERT_TRUE(receiver->WaitForSampleFrames(9600, kWait)) << receiver->Error();
    const std::vector<int32_t> samples = receiver->Samples();
    ASSERT_GE(samples.size(), 2u * 9600u);
    std::vector<int16_t> left;
    int32_t lowest = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        EXPECT_EQ(samples[i], samples[i + 1]) << "both channels carry the same tone, sample " << i;
        left.push_back(static_cast<int16_t>(samples[i] >> 8));
        lowest = std::min(lowest, samples[i]);
    }
    EXPECT_LT(lowest, -(1 << 22)) << "negative 24-bit samples come back negative";
    EXPECT_NEAR(ZeroCrossingFrequency(left, 48000.0), 1000.0, 10.0);
}

TEST(RtpReceivers, AncPacketsArriveParsedAndDamagedOnesAreKept) {
    std::string error;
    auto receiver = AncReceiver::Start(0, error);
    ASSERT_TRUE(receiver) << error;

    rtp::AncPacketOnWire anc;
    anc.lineNumber = 9;
    anc.words = {0x241, 0x107, 0x101, 0x2AA, 0x1F3};
    const rtp::AncPacketOnWire packets[] = {anc};
    const std::vector<uint8_t> good =
        rtp::BuildAncRtpPacket({.sequenceNumber = 7}, 0, rtp::AncFieldBits::FirstField, packets);
    const std::vector<uint8_t> damaged(good.begin(), good.begin() + 22);

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(receiver->Port());
    for (const std::vector<uint8_t>* bytes : {&good, &damaged}) {
        EXPECT_EQ(sendto(fd, bytes->data(), bytes->size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(bytes->size()));
    }
    close(fd);

    ASSERT_TRUE(receiver->WaitForPackets(2, kWait)) << receiver->Error();
    const std::vector<ReceivedAncPacket> received = receiver->Packets();
    ASSERT_EQ(received.size(), 2u);
    ASSERT_TRUE(received[0].parsed);
    EXPECT_EQ(received[0].content.header.sequenceNumber, 7);
    ASSERT_EQ(received[0].content.packets.size(), 1u);
    EXPECT_EQ(received[0].content.packets[0].words, anc.words);
    EXPECT_FALSE(received[1].parsed);
    EXPECT_EQ(received[1].bytes, damaged);
}

TEST(RtpReceivers, WaitsGiveUpAndBadPipelinesAreRefused) {
    std::string error;
    auto receiver = VideoReceiver::Start({}, error);
    ASSERT_TRUE(receiver) << error;
    EXPECT_FALSE(receiver->WaitForFrames(1, 200ms));
    EXPECT_TRUE(receiver->Frames().empty());

    EXPECT_FALSE(AppSinkPipeline::Start("no-such-element ! appsink name=sink", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(AppSinkPipeline::Start("fakesrc ! fakesink", error)) << "no appsink named sink";
    EXPECT_FALSE(error.empty());
}

// ffmpeg reads the video session description, and the frames it decodes hash
// the same as a run of the frames the GStreamer receiver takes from the same
// (moving, deterministic) pattern.
TEST(RtpReceivers, FfmpegReadsTheVideoDescription) {
    rtp::SdpStream sdp;
    sdp.essence = rtp::SdpEssence::Video;
    sdp.port = FreeUdpPort();
    ASSERT_NE(sdp.port, 0);
    sdp.width = 64;
    sdp.height = 8;
    sdp.rateNumerator = 25;
    sdp.depth = 8;

    FrameMd5Job job(rtp::SdpText(sdp), 5);
    ASSERT_TRUE(job.Valid());
    std::this_thread::sleep_for(500ms);  // ffmpeg binds its port after reading the file
    auto sender = Send(VideoSender(sdp.port, 50));
    ASSERT_TRUE(sender);
    const FrameMd5Result ffmpeg = job.Finish(kWait);
    ASSERT_FALSE(ffmpeg.timedOut) << ffmpeg.log;
    EXPECT_EQ(ffmpeg.status, 0) << ffmpeg.log;
    ASSERT_EQ(ffmpeg.md5.size(), 5u) << ffmpeg.log;

    std::string error;
    auto receiver = VideoReceiver::Start({}, error);
    ASSERT_TRUE(receiver) << error;
    auto second = Send(VideoSender(receiver->Port(), 50));
    ASSERT_TRUE(receiver->WaitForFrames(50, kWait)) << receiver->Error();
    std::vector<std::string> received;
    for (const ReceivedBuffer& frame : receiver->Frames()) received.push_back(Md5Hex(frame.bytes));
    const auto start = std::find(received.begin(), received.end(), ffmpeg.md5[0]);
    ASSERT_NE(start, received.end()) << "ffmpeg's first frame is one of the pattern's frames";
    ASSERT_GE(received.end() - start, 5);
    EXPECT_EQ(std::vector<std::string>(start, start + 5), ffmpeg.md5);
}

TEST(RtpReceivers, FrameMd5TextKeepsOnlyHashes) {
    const std::string text =
        "#format: frame checksums\n"
        "#stream#, dts,        pts, duration,     size, hash\n"
        "0,          0,          0,        1,     1024, fabd31caac9db0454af1e7c2b4496502\n"
        "\n"
        "0,          1,          1,        1,     1024, 72fbae2cf0e6fa15fa80809d7e43ce60\r\n"
        "0,          2,          2,        1,     1024, cut-short\n";
    EXPECT_EQ(ParseFrameMd5(text),
              (std::vector<std::string>{"fabd31caac9db0454af1e7c2b4496502", "72fbae2cf0e6fa15fa80809d7e43ce60"}));
    EXPECT_TRUE(ParseFrameMd5("").empty());
}

TEST(HeadlessSession, TwoDisplaysRunSideBySideAndStopWithTheirOwners) {
    std::string error;
    auto first = VirtualDisplay::Start(error);
    ASSERT_TRUE(first) << error;
    auto second = VirtualDisplay::Start(error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(first->Name(), second->Name());
    const std::string socket = "/tmp/.X11-unix/X" + first->Name().substr(1);
    EXPECT_TRUE(std::filesystem::exists(socket)) << socket;
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(socket)) << "Xvfb removes its socket when stopped";
}

// A real-clock case: the tone plays in real time into the null sink.
TEST(HeadlessSession, RealClockNullSinkRecordsA400HzTone) {
    std::string error;
    auto sound = NullSoundServer::Start(error);
    ASSERT_TRUE(sound) << error;
    ChildOptions options;
    options.environment = {{"PULSE_SERVER", sound->ServerAddress()}};
    auto player = ChildProcess::Start({"gst-launch-1.0", "-q", "audiotestsrc", "freq=400", "is-live=true", "!",
                                       "audioconvert", "!", "pulsesink"},
                                      options);
    ASSERT_TRUE(player);
    std::this_thread::sleep_for(300ms);
    const std::vector<int16_t> recording = sound->RecordMonitor(1.0, kWait);
    ASSERT_GE(recording.size(), 48000u / 2) << "half a second at least";
    EXPECT_NEAR(ZeroCrossingFrequency(recording, 48000.0), 400.0, 8.0);
}

}  // namespace
}  // namespace kestrum::test_gst
