// End to end on 127.0.0.1. ffmpeg, started from the SDP file the output
// wrote, must decode the wipe exactly (every line, the right field); the
// test's own capture checks the RTP timestamps against the frame cadence and
// the capture time, the audio against the tone, and the ancillary packets
// word for word. Loss at the receiver (sequence gaps, socket drops) is told
// apart from a fault of the sender, which is judged on what arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <chrono>
#include <sstream>

#include "outputs/common/rtp/anc_rtp.h"
#include "outputs/st2110/time/media_clock.h"
#include "platform/kernel/deadline_sleep.h"
#include "rtp/sdp_checker.h"
#include "st2110/fake_ptp4l.h"
#include "st2110_test_support.h"

namespace kestrum::st2110::test {
namespace {

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 8;

std::string Md5Of(const std::vector<std::uint8_t>& bytes, const std::string& folder) {
    const std::string path = folder + "/picture.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::string md5;
    if (FILE* pipe = popen(("md5sum " + path).c_str(), "r")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, pipe)) md5.assign(text, 32);
        pclose(pipe);
    }
    return md5;
}

// The picture ffmpeg decodes for the wipe at `edge`: packed UYVY at 8 bits,
// planar 4:2:2 of 16-bit little-endian words at 10 bits.
std::vector<std::uint8_t> DecodedWipe(std::int32_t edge, int depth) {
    if (depth == 8) return WipePicture(kWidth, kHeight, edge, kVideoFormat8Bit422);
    std::vector<std::uint8_t> planes;
    auto put = [&](std::uint16_t v) {
        planes.push_back(static_cast<std::uint8_t>(v));
        planes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) put(x < edge ? 64 : 940);
    for (int plane = 0; plane < 2; ++plane)
        for (std::int32_t i = 0; i < kWidth / 2 * kHeight; ++i) put(512);
    return planes;
}

std::string Entry(const std::string& format, const std::string& folder, std::uint16_t videoPort,
                  std::uint16_t audioPort, std::uint16_t ancPort) {
    return format + ",size=64x8,clock=local,address=127.0.0.1,video-port=" + std::to_string(videoPort) +
           ",audio-port=" + std::to_string(audioPort) + ",anc-port=" + std::to_string(ancPort) + ",sdp=" + folder +
           ":Loopback";
}

class St2110LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        char path[] = "/tmp/kestrum-st2110-XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        folder_ = path;
    }
    void TearDown() override {
        SetConfigurationText(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string folder_;
};

TEST_F(St2110LoopbackTest, FfmpegDecodesTheWipeProgressiveAndInterlaced) {
    const struct {
        const char* format;
        int depth;
    } cases[] = {{"720p50,pixels=8", 8}, {"1080i50,pixels=8", 8}, {"1080i50", 10}, {"1080p59.94", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::map<std::string, std::int32_t> wipes;
        for (std::int32_t edge = 0; edge < kWidth; ++edge) wipes[Md5Of(DecodedWipe(edge, c.depth), folder_)] = edge;
        OpenedSt2110 opened =
            OpenWith(Entry(c.format, folder_, FreeUdpPort(), FreeUdpPort(), FreeUdpPort()));
        ASSERT_EQ(opened.openResult, S_OK);
        const std::vector<std::string> sdp = opened.control.SdpFiles();
        ASSERT_GE(sdp.size(), 1u);
        const std::string out = folder_ + "/frames.md5";
        ShellJob ffmpeg("timeout -k 2 " + std::to_string(30 * KESTRUM_TEST_SLOWDOWN) +
                        " ffmpeg -nostdin -hide_banner -loglevel error -protocol_whitelist file,udp,rtp -i " +
                        sdp[0] + " -frames:v 40 -f framemd5 -y " + out + " 2>" + folder_ + "/ffmpeg.log");
        Feeder feeder(opened, 6);
        ASSERT_EQ(ffmpeg.Wait(), 0) << std::ifstream(folder_ + "/ffmpeg.log").rdbuf();
        feeder.Stop();

        std::vector<std::int32_t> edges;
        std::ifstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#') continue;
            const auto found = wipes.find(line.substr(line.size() - 32));
            edges.push_back(found == wipes.end() ? -1 : found->second);
        }
        ASSERT_EQ(edges.size(), 40u);
        // Frames before the first commit are black (edge 64 is not in the
        // table), and ffmpeg may start inside a frame; after the first wipe
        // every decoded picture is a wipe, each the next one, unless the
        // receiver lost packets (ffmpeg then reports them).
        const auto first = std::find_if(edges.begin(), edges.end(), [](std::int32_t e) { return e >= 0; });
        ASSERT_NE(first, edges.end());
        const std::string log = [&] {
            std::stringstream s;
            s << std::ifstream(folder_ + "/ffmpeg.log").rdbuf();
            return s.str();
        }();
        // Frame periods the send thread woke too late for (a busy machine)
        // are left out and counted: the wipe then moves on by that many more.
        const Statistics stats = opened.control.Stats();
        if (log.find("missed") == std::string::npos) {
            for (auto e = first + 1; e != edges.end(); ++e) {
                EXPECT_GE(*e, 0) << "a picture that is not the wipe";
                if (*e < 0 || *(e - 1) < 0 || stats.framesMissing > 0) continue;
                const std::int32_t step = (*e - *(e - 1) + kWidth) % kWidth;
                EXPECT_GE(step, 1);
                EXPECT_LE(std::uint64_t(step), 1 + stats.framesSkipped);
            }
        }
        EXPECT_EQ(opened.control.Stats().sendErrors, 0u);
    }
}

// Finds the frame whose RTP timestamp is `timestamp` near the instant `ns`.
std::optional<std::uint64_t> FrameOf(std::uint32_t timestamp, std::int64_t ns, FrameRate rate, std::uint32_t clockHz,
                                     bool secondField = false) {
    const std::uint64_t near = FirstFrameAtOrAfter(ns, rate);
    for (std::uint64_t f = near - 8; f <= near + 1; ++f) {
        std::uint32_t at = RtpTimestampOfFrame(f, rate, clockHz);
        if (secondField) at = RtpTimestampOfFrame(2 * f + 1, {rate.numerator * 2, rate.denominator}, clockHz);
        if (at == timestamp) return f;
    }
    return std::nullopt;
}

TEST_F(St2110LoopbackTest, VideoTimestampsFollowTheFrameCadenceAndTheClock) {
    const struct {
        const char* format;
        FrameRate rate;
    } cases[] = {{"1080p60", {60, 1}}, {"1080p59.94", {60000, 1001}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::uint16_t videoPort = FreeUdpPort();
        UdpCapture capture(videoPort);
        ASSERT_TRUE(capture.Valid());
        OpenedSt2110 opened = OpenWith(Entry(c.format, folder_, videoPort, FreeUdpPort(), FreeUdpPort()));
        ASSERT_EQ(opened.openResult, S_OK);
        const auto packets = capture.Receive(8 * 120, 10000 * KESTRUM_TEST_SLOWDOWN);
        ASSERT_GE(packets.size(), 8u * 60);

        // The first packet of each frame: after a marker, or the first of all.
        std::vector<const Datagram*> firsts;
        for (std::size_t i = 1; i < packets.size(); ++i)
            if (RtpMarker(packets[i - 1])) firsts.push_back(&packets[i]);
        std::vector<std::uint64_t> frames;
        std::vector<std::int64_t> lateness;
        for (const Datagram* d : firsts) {
            const auto frame = FrameOf(RtpTimestamp(*d), d->arrivalNs, c.rate, 90000);
            ASSERT_TRUE(frame) << "timestamp " << RtpTimestamp(*d) << " is no frame's near its arrival";
            frames.push_back(*frame);
            lateness.push_back(d->arrivalNs - FrameStartNs(*frame, c.rate));
        }
        for (std::size_t i = 1; i < frames.size(); ++i) {
            EXPECT_GT(frames[i], frames[i - 1]);
        }
        // Never before its time, and within 2 ms of it whenever the sender
        // was on time (on a busy machine not every frame is: the output
        // counts those it started late).
        std::sort(lateness.begin(), lateness.end());
        EXPECT_GE(lateness.front(), 0);
        if (opened.control.Stats().lateStarts * 4 < lateness.size()) {
            EXPECT_LT(lateness[lateness.size() / 4], 2'000'000 * KESTRUM_TEST_SLOWDOWN);
        }
        // Every packet of a frame carries its timestamp; sequence numbers run
        // on except where the receiver lost packets.
        std::uint64_t gaps = 0;
        for (std::size_t i = 1; i < packets.size(); ++i) {
            if (static_cast<std::uint16_t>(RtpSequence(packets[i]) - RtpSequence(packets[i - 1])) != 1) ++gaps;
            if (!RtpMarker(packets[i - 1]) && RtpSequence(packets[i]) == RtpSequence(packets[i - 1]) + 1) {
                EXPECT_EQ(RtpTimestamp(packets[i]), RtpTimestamp(packets[i - 1]));
            }
        }
        if (gaps > 0) std::printf("receiver lost packets: %llu gaps, %u socket drops\n",
                                  static_cast<unsigned long long>(gaps), capture.Drops());
        EXPECT_EQ(opened.control.Stats().sendErrors, 0u);
    }
}

// The tone sample for sample, with no break in the timestamps, also when
// the send thread is held up for frame periods (their video is left out,
// never their audio).
TEST_F(St2110LoopbackTest, AudioIsTheToneExactAndContinuous) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "send thread held 100 ms" : "steady");
        const std::uint16_t audioPort = FreeUdpPort();
        UdpCapture capture(audioPort);
        ASSERT_TRUE(capture.Valid());
        OpenedSt2110 opened =
            OpenWith(Entry("720p59.94,channels=2", folder_, FreeUdpPort(), audioPort, FreeUdpPort()));
        ASSERT_EQ(opened.openResult, S_OK);
        Feeder feeder(opened, 6);
        std::thread holder;
        if (held) {
            holder = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                kernel::DelayNextDeadlineSleepForTesting(100'000'000);
            });
        }
        const auto packets = capture.Receive(2000, 10000 * KESTRUM_TEST_SLOWDOWN);
        if (holder.joinable()) holder.join();
        feeder.Stop();
        ASSERT_GE(packets.size(), 1000u);
        if (held) {
            EXPECT_GE(opened.control.Stats().framesSkipped, 5u);
        }
        std::size_t toned = 0;
        bool started = false;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const Datagram& d = packets[i];
            ASSERT_EQ(d.bytes.size(), 12u + 48 * 2 * 3) << "1 ms of 2 channels of L24";
            if (i > 0 && static_cast<std::uint16_t>(RtpSequence(d) - RtpSequence(packets[i - 1])) == 1) {
                EXPECT_EQ(RtpTimestamp(d) - RtpTimestamp(packets[i - 1]), 48u) << "a break in the samples";
            }
            // The full sample count the 32-bit timestamp is the low part of.
            const auto near = static_cast<std::uint64_t>(d.arrivalNs / 1'000'000'000 * 48000 +
                                                         d.arrivalNs % 1'000'000'000 * 48000 / 1'000'000'000);
            const std::uint64_t full =
                near - static_cast<std::uint32_t>(static_cast<std::uint32_t>(near) - RtpTimestamp(d));
            bool silent = true, tone = true;
            for (std::uint32_t s = 0; s < 48; ++s) {
                const auto expected = static_cast<std::uint16_t>(ToneSample(full + s));
                for (int ch = 0; ch < 2; ++ch) {
                    const std::uint8_t* p = &d.bytes[12 + (s * 2 + ch) * 3];
                    const auto got = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
                    silent = silent && got == 0 && p[2] == 0;
                    tone = tone && got == expected && p[2] == 0;
                }
            }
            // Silence only before the feeder's first frame (or for a frame it
            // missed, which the output counts).
            if (tone && !silent) {
                started = true;
                ++toned;
            } else if (started && opened.control.Stats().framesMissing == 0) {
                ADD_FAILURE() << "packet " << i << " is neither the tone nor silence before it";
                break;
            }
        }
        EXPECT_GE(toned, 500u);
    }
}

std::string ReadAll(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The files as written pass AMWA's SDP checker, where it is installed
// (tests/rtp checks every variant of the text, and says when it is not).
void ExpectSdpokerPasses(const std::vector<std::string>& files, bool duplicate) {
    const std::string sdpoker = kestrum::test::FindSdpoker();
    if (sdpoker.empty()) return;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string options = "--nmos=false --should=true --checkEndings=true --whitespace=true --shaping=true "
                              "--unicast=true";
        if (duplicate) options += " --duplicate=true";
        if (i == 1) options += " --audioOnly=true";  // video, audio, ancillary data
        const kestrum::test::CheckResult result = kestrum::test::RunSdpoker(sdpoker, options, files[i]);
        EXPECT_EQ(result.status, 0) << files[i] << ": " << result.output;
    }
}

TEST_F(St2110LoopbackTest, SdpFilesStateTheClockSenderTypeAndPacketTime) {
    const struct {
        const char* entry;
        const char* videoLine;
        const char* ptime;
    } cases[] = {{"1080i50,pixels=8", "TP=2110TPW; interlace", "a=ptime:1\r\n"},
                 {"2160p50,pacing=narrow", "TP=2110TPN", "a=ptime:0.125\r\n"}};
    for (const auto& c : cases) {
        OpenedSt2110 opened = OpenWith(Entry(c.entry, folder_, FreeUdpPort(), FreeUdpPort(), FreeUdpPort()));
        ASSERT_EQ(opened.openResult, S_OK);
        const auto files = opened.control.SdpFiles();
        ASSERT_EQ(files.size(), 3u);
        const std::string video = ReadAll(files[0]);
        EXPECT_NE(video.find(c.videoLine), std::string::npos) << video;
        EXPECT_NE(video.find("a=ts-refclk:localmac="), std::string::npos) << video;
        EXPECT_NE(video.find("a=mediaclk:direct=0\r\n"), std::string::npos) << video;
        EXPECT_NE(ReadAll(files[1]).find(c.ptime), std::string::npos) << ReadAll(files[1]);
        EXPECT_NE(ReadAll(files[2]).find("smpte291/90000"), std::string::npos);
        ExpectSdpokerPasses(files, false);
    }
}

// Each Start writes the same files again: a user who opens *.sdp finds one
// set, the running one's.
TEST_F(St2110LoopbackTest, SdpFilesKeepTheirNamesAcrossStarts) {
    std::vector<std::string> first;
    std::string firstVideo;
    for (int start = 0; start < 2; ++start) {
        OpenedSt2110 opened = OpenWith(Entry("720p50,pixels=8", folder_, FreeUdpPort(), FreeUdpPort(), FreeUdpPort()));
        ASSERT_EQ(opened.openResult, S_OK);
        const auto files = opened.control.SdpFiles();
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(files[0], folder_ + "/output0-video.sdp");
        if (start == 0) {
            first = files;
            firstVideo = ReadAll(files[0]);
        } else {
            EXPECT_EQ(files, first);
            EXPECT_NE(ReadAll(files[0]), firstVideo) << "rewritten: its own ports and session";
        }
    }
    std::size_t sdpFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        sdpFiles += entry.path().extension() == ".sdp" ? 1 : 0;
    EXPECT_EQ(sdpFiles, 3u);
}

// Each SDP file names the payload type its stream's packets carry, and each
// stream keeps one SSRC.
TEST_F(St2110LoopbackTest, SdpPayloadTypesAreThoseOnTheWire) {
    const std::uint16_t ports[3] = {FreeUdpPort(), FreeUdpPort(), FreeUdpPort()};
    UdpCapture video(ports[0]), audio(ports[1]), anc(ports[2]);
    ASSERT_TRUE(video.Valid() && audio.Valid() && anc.Valid());
    OpenedSt2110 opened = OpenWith(Entry("1080i50,pixels=8", folder_, ports[0], ports[1], ports[2]));
    ASSERT_EQ(opened.openResult, S_OK);
    Feeder feeder(opened, 6);
    UdpCapture* captures[3] = {&video, &audio, &anc};
    const auto files = opened.control.SdpFiles();
    ASSERT_EQ(files.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(files[k]);
        const std::string sdp = ReadAll(files[k]);
        const auto rtpmap = sdp.find("a=rtpmap:");
        ASSERT_NE(rtpmap, std::string::npos) << sdp;
        const int payloadType = std::stoi(sdp.substr(rtpmap + 9));
        EXPECT_NE(sdp.find(" RTP/AVP " + std::to_string(payloadType) + "\r\n"), std::string::npos) << sdp;
        const auto packets = captures[k]->Receive(40, 10000 * KESTRUM_TEST_SLOWDOWN);
        ASSERT_GE(packets.size(), 20u);
        std::set<std::uint32_t> ssrcs;
        for (const Datagram& d : packets) {
            ASSERT_GE(d.bytes.size(), 12u);
            EXPECT_EQ(d.bytes[1] & 0x7F, payloadType);
            ssrcs.insert(static_cast<std::uint32_t>(d.bytes[8]) << 24 | d.bytes[9] << 16 | d.bytes[10] << 8 | d.bytes[11]);
        }
        EXPECT_EQ(ssrcs.size(), 1u);
    }
    feeder.Stop();
}

// The SDP states TROFF only where the reads start later than the default:
// at 1000 frames a second the default (28 of 750 lines) is shorter than the
// sender's lead.
TEST_F(St2110LoopbackTest, SdpStatesTroffOnlyWhereTheReadsMove) {
    const struct {
        const char* entry;
        bool troff;
    } cases[] = {{"720p50,pixels=8", false}, {"720p50,pixels=8,rate=1000", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        OpenedSt2110 opened = OpenWith(Entry(c.entry, folder_, FreeUdpPort(), FreeUdpPort(), FreeUdpPort()));
        ASSERT_EQ(opened.openResult, S_OK);
        const std::string video = ReadAll(opened.control.SdpFiles()[0]);
        EXPECT_EQ(video.find("; TROFF=500") != std::string::npos, c.troff) << video;
        EXPECT_EQ(video.find("TROFF") != std::string::npos, c.troff) << video;
    }
}

// After a frame committed too late the program asks for position + 2; the
// output takes it, and it is played.
TEST_F(St2110LoopbackTest, TakesPositionPlusTwoAfterALateFrame) {
    OpenedSt2110 opened = OpenWith(Entry("720p50,pixels=8", folder_, FreeUdpPort(), FreeUdpPort(), FreeUdpPort()));
    ASSERT_EQ(opened.openResult, S_OK);
    IVideoOutput* out = opened.video.Get();
    std::uint64_t position = 0;
    ASSERT_EQ(out->GetPosition(&position, nullptr), S_OK);
    ASSERT_EQ(out->BeginFrame(position + 1, 0), S_OK);
    // Fill it past its time.
    for (int i = 0; i < 200 && opened.control.Position() <= position + 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(out->EndFrame(), S_FALSE);
    EXPECT_EQ(opened.control.Stats().lateCommits, 1u);
    ASSERT_EQ(out->GetPosition(&position, nullptr), S_OK);
    ASSERT_EQ(out->BeginFrame(position + 2, 0), S_OK);
    const auto picture = WipePicture(kWidth, kHeight, 5, kVideoFormat8Bit422);
    ASSERT_EQ(out->PutVideoFrame(picture.data(), static_cast<std::int32_t>(picture.size()), kWidth * 2,
                                 kVideoFormat8Bit422),
              S_OK);
    ASSERT_EQ(out->EndFrame(), S_OK);
    for (int i = 0; i < 200 && opened.control.Position() < position + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(opened.control.Stats().framesPlayed, 1u);
    EXPECT_EQ(out->BeginFrame(opened.control.Position(), 0), S_FALSE) << "the frame being sent is refused";
}

// ST 2022-7: the same packets on the second path.
TEST_F(St2110LoopbackTest, SecondPathCarriesTheSamePackets) {
    const std::uint16_t videoPort = FreeUdpPort();
    UdpCapture first(videoPort);
    UdpCapture second(videoPort, "127.0.0.2");
    ASSERT_TRUE(first.Valid() && second.Valid());
    const std::uint16_t audioPort = FreeUdpPort();
    OpenedSt2110 opened = OpenWith(Entry("720p50,pixels=8,second-address=127.0.0.2", folder_, videoPort,
                                         audioPort, FreeUdpPort()));
    ASSERT_EQ(opened.openResult, S_OK);
    // Each SDP file describes both paths as duplicates (RFC 7104), one media
    // section a path with its own destination.
    std::stringstream sdp;
    sdp << std::ifstream(opened.control.SdpFiles().at(1)).rdbuf();
    const std::string text = sdp.str();
    // RFC 4566: each section's c= right after its m=, before its a= lines.
    const std::string audio = "m=audio " + std::to_string(audioPort) + " RTP/AVP 97\r\n";
    const std::string attributes = "a=rtpmap:97 L24/48000/8\r\na=ptime:1\r\n"
                                   "a=ts-refclk:localmac=00-00-00-00-00-00\r\na=mediaclk:direct=0\r\n";
    const std::string expected = "t=0 0\r\na=group:DUP primary secondary\r\n" + audio + "c=IN IP4 127.0.0.1\r\n" +
                                 attributes + "a=mid:primary\r\n" + audio + "c=IN IP4 127.0.0.2\r\n" + attributes +
                                 "a=mid:secondary\r\n";
    ASSERT_NE(text.find("\r\nt=0 0"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find("t=0 0")), expected);
    EXPECT_EQ(text.find("\r\nc=", 0), text.find("\r\nc=IN IP4 127.0.0.1\r\na=rtpmap")) << "no session-level c=";
    ExpectSdpokerPasses(opened.control.SdpFiles(), true);
    const auto a = first.Receive(200, 5000 * KESTRUM_TEST_SLOWDOWN);
    const auto b = second.Receive(200, 5000 * KESTRUM_TEST_SLOWDOWN);
    ASSERT_GE(a.size(), 100u);
    ASSERT_GE(b.size(), 100u);
    // Judged on what arrived on both: the same sequence number, the same bytes.
    std::map<std::uint16_t, const Datagram*> bySequence;
    for (const Datagram& d : a) bySequence[RtpSequence(d)] = &d;
    std::size_t matched = 0;
    for (const Datagram& d : b) {
        const auto found = bySequence.find(RtpSequence(d));
        if (found == bySequence.end()) continue;
        EXPECT_EQ(found->second->bytes, d.bytes);
        ++matched;
    }
    EXPECT_GE(matched, 50u);
}

TEST_F(St2110LoopbackTest, AncillaryKeepAlivesWordForWord) {
    const std::uint16_t ancPort = FreeUdpPort();
    UdpCapture capture(ancPort);
    ASSERT_TRUE(capture.Valid());
    const FrameRate rate{50, 1};
    OpenedSt2110 opened = OpenWith(Entry("1080p50", folder_, FreeUdpPort(), FreeUdpPort(), ancPort));
    ASSERT_EQ(opened.openResult, S_OK);
    ASSERT_TRUE(opened.vbi);
    Feeder feeder(opened, 6);
    const auto packets = capture.Receive(100, 10000 * KESTRUM_TEST_SLOWDOWN);
    feeder.Stop();
    ASSERT_GE(packets.size(), 50u);
    std::size_t keepAlives = 0;
    for (const Datagram& d : packets) {
        rtp::ParsedAncRtp parsed;
        ASSERT_TRUE(rtp::ParseAncRtpPacket(d.bytes, parsed));
        EXPECT_TRUE(parsed.header.marker);
        EXPECT_EQ(parsed.header.payloadType, 100);
        EXPECT_EQ(parsed.field, rtp::AncFieldBits::Progressive);
        // A frame sent before the first one fed carries an empty packet
        // (ANC_Count 0, length 0); every fed one carries its keep-alive.
        if (parsed.packets.empty()) {
            EXPECT_EQ(parsed.length, 0u);
            continue;
        }
        ++keepAlives;
        ASSERT_EQ(parsed.packets.size(), 1u);
        // VBI line 0: the second line after the switching line (7) of SMPTE ST 274.
        EXPECT_EQ(parsed.packets[0].lineNumber, 9);
        EXPECT_EQ(parsed.packets[0].horizontalOffset, 0xFFF);
        // On the video's timestamp: the frame it names carries that keep-alive.
        const auto frame = FrameOf(parsed.header.timestamp, d.arrivalNs, rate, 90000);
        ASSERT_TRUE(frame);
        EXPECT_EQ(parsed.packets[0].words, KeepAliveWords(static_cast<std::uint8_t>(*frame % 256)));
    }
    EXPECT_GE(keepAlives, 40u);
}

// Frames without ancillary data still send one packet each, empty, marker
// set, on the frame's timestamp: ST 2110-40 keeps a packet in every frame.
TEST_F(St2110LoopbackTest, AncillaryStreamSendsAnEmptyPacketForAFrameWithoutData) {
    const std::uint16_t ancPort = FreeUdpPort();
    UdpCapture capture(ancPort);
    ASSERT_TRUE(capture.Valid());
    OpenedSt2110 opened = OpenWith(Entry("1080i50,pixels=8", folder_, FreeUdpPort(), FreeUdpPort(), ancPort));
    ASSERT_EQ(opened.openResult, S_OK);
    // Nothing is fed: every period is black and silent, with no keep-alive.
    const auto packets = capture.Receive(20, 5000 * KESTRUM_TEST_SLOWDOWN);
    ASSERT_GE(packets.size(), 10u);
    std::set<rtp::AncFieldBits> fields;
    for (const Datagram& d : packets) {
        rtp::ParsedAncRtp parsed;
        ASSERT_TRUE(rtp::ParseAncRtpPacket(d.bytes, parsed));
        EXPECT_TRUE(parsed.header.marker);
        EXPECT_TRUE(parsed.packets.empty());
        EXPECT_EQ(parsed.length, 0u);
        fields.insert(parsed.field);
    }
    EXPECT_EQ(fields, (std::set<rtp::AncFieldBits>{rtp::AncFieldBits::FirstField, rtp::AncFieldBits::SecondField}));
}

// Against a locked ptp4l (a stand-in with its management answers): the
// frames are stamped with the grandmaster's wire time, which is the system
// clock plus the UTC offset ptp4l took off when the grandmaster announces
// the PTP timescale, and the system clock as it is on an arbitrary one.
TEST_F(St2110LoopbackTest, StampsTheGrandmastersTimescale) {
    const struct {
        const char* what;
        bool ptpTimescale;
        bool valid;
        std::int64_t aheadS;
    } cases[] = {
        {"PTP timescale, valid offset", true, true, 37},
        {"arbitrary timescale", false, false, 0},
    };
    const FrameRate rate{50, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakePtp4lState state;
        state.ptpTimescale = c.ptpTimescale;
        state.utcOffsetValid = c.valid;
        FakePtp4l ptp4l(folder_, state);
        ASSERT_TRUE(ptp4l.bound());
        const std::uint16_t videoPort = FreeUdpPort();
        UdpCapture capture(videoPort);
        ASSERT_TRUE(capture.Valid());
        OpenedSt2110 opened = OpenWith("1080p50,size=64x8,clock=ptp,ptp-socket=" + ptp4l.path() +
                                       ",address=127.0.0.1,video-port=" + std::to_string(videoPort) +
                                       ",audio-port=" + std::to_string(FreeUdpPort()) + ",anc-port=" +
                                       std::to_string(FreeUdpPort()) + ",sdp=" + folder_ + ":Ptp");
        ASSERT_EQ(opened.openResult, S_OK);
        const auto packets = capture.Receive(8 * 30, 10000 * KESTRUM_TEST_SLOWDOWN);
        ASSERT_GE(packets.size(), 8u * 10);
        std::size_t checked = 0;
        for (std::size_t i = 1; i < packets.size(); ++i) {
            if (!RtpMarker(packets[i - 1])) continue;
            const std::int64_t wireNs = packets[i].systemNs + c.aheadS * 1'000'000'000;
            EXPECT_TRUE(FrameOf(RtpTimestamp(packets[i]), wireNs, rate, 90000))
                << "timestamp " << RtpTimestamp(packets[i]) << " is not a frame's near the grandmaster's time";
            ++checked;
        }
        EXPECT_GE(checked, 5u);
    }
}

}  // namespace
}  // namespace kestrum::st2110::test
