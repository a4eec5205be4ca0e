// Captures made from a tiny format, clean and with one fault each: the clean
// one passes, and every injected fault is found and named.
#include <string>

#include "analyze_fixture.h"

namespace kestrum::analyze_test {
namespace {

class CaptureFaultsTest : public AnalyzeFixture {};

TEST_F(CaptureFaultsTest, CleanCapturePasses) {
    const CaptureFiles files = MakeCapture(CaptureShape{}, Folder(), "clean");
    std::string out;
    EXPECT_EQ(Analyze(files, out), 0) << out;
    EXPECT_NE(out.find("VERDICT: CLEAN"), std::string::npos) << out;
    // ST 2110-21 has no read schedule for a tiny raster.
    EXPECT_NE(out.find("ST 2110-21: not measured: ST 2110-21 gives no read schedule for 64x16p"), std::string::npos)
        << out;
    EXPECT_NE(out.find("keep-alives: 3"), std::string::npos) << out;
    // The capture's delay through the chain is 1 ms; the keep-alive carries
    // the time its picture was sent.
    EXPECT_NE(out.find("delay (arrival - carried UTC, ms): min 1.000"), std::string::npos) << out;
    // Every frame's audio begins where its counter says.
    EXPECT_NE(out.find("mean 0.00, min 0, max 0 sample frames, mean 0.000 ms"), std::string::npos) << out;
}

TEST_F(CaptureFaultsTest, LateAudioIsMeasuredInSamplesAndMilliseconds) {
    CaptureShape shape;
    shape.fault = Injected::kAudioLate;
    shape.pictures = 100;
    shape.keepAlives = false;
    const CaptureFiles files = MakeCapture(shape, Folder(), "late-audio");
    std::string out;
    EXPECT_EQ(Analyze(files, out), 1) << out;
    // Reported once, not at every frame.
    EXPECT_NE(out.find("VERDICT: FAULTS: 1 found (1 av-misaligned)"), std::string::npos) << out;
    EXPECT_NE(out.find("the audio lags the video by 30 sample frame(s) (0.625 ms"), std::string::npos) << out;
    EXPECT_NE(out.find("mean 30.00, min 30, max 30 sample frames, mean 0.625 ms"), std::string::npos) << out;
}

TEST_F(CaptureFaultsTest, EveryInjectedFaultIsFoundAndNamed) {
    struct Case {
        Injected fault;
        const char* name;
        const char* detail;  // of the fault, where the kind alone does not tell the cases apart
        bool pacing = false;  // judged by ST 2110-21: a 720p raster, 40 pictures
    };
    // 720p50 narrow (720 packets): the receiver reads one packet every
    // 26.67 us and waits at most VRX_FULL x TRS = 8 x 26.67 = 213 us (less
    // than TRO, 746.67 us) for a late first packet.
    const Case cases[] = {
        {Injected::kLostPacket, "lost-packet", ""},
        {Injected::kRepeatedFrame, "repeated-picture", ""},
        {Injected::kOneSampleAudioGap, "audio-gap", ""},
        {Injected::kMissingKeepAlive, "missing-keep-alive", ""},
        {Injected::kBurstAboveCmax, "burst-above-cmax", "Cinst 5 above CMAX 4 (narrow)", true},
        {Injected::kTimestampOffEpoch, "timestamp-off-epoch", ""},
        {Injected::kAudioLate, "av-misaligned", ""},
        {Injected::kLatePicture, "vrx-underrun",
         "the first packet came 1000 us after the earliest picture's, beyond the 213 us a receiver can wait (narrow)",
         true},
        {Injected::kLateWithinPicture, "vrx-underrun",
         "packet 9 came 26.7 us after the receiver's read (narrow, reads from the first packet)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureShape shape;
        shape.fault = c.fault;
        if (c.pacing) {
            shape.height = 720;
            shape.pictures = 40;
            shape.faultPicture = 30;
            shape.keepAlives = false;
        }
        const CaptureFiles files = MakeCapture(shape, Folder(), c.name);
        std::string out;
        EXPECT_EQ(Analyze(files, out, {"--json"}), 1) << out;
        EXPECT_NE(out.find(std::string("\"kind\":\"") + c.name + "\",\"timeS\""), std::string::npos)
            << out.substr(0, 4000);
        EXPECT_NE(out.find(c.detail), std::string::npos) << out.substr(0, 4000);
    }
}

TEST_F(CaptureFaultsTest, SenderBurstingEveryPictureFailsNarrowAndWide) {
    CaptureShape shape;
    shape.height = 720;  // 720 packets a picture: above the wide CMAX of 16
    shape.pictures = 20;
    shape.audio = shape.keepAlives = false;
    shape.fault = Injected::kEveryPictureBursts;
    const CaptureFiles files = MakeCapture(shape, Folder(), "bursts");
    std::string out;
    EXPECT_EQ(Analyze(files, out), 1) << out;
    EXPECT_NE(out.find("ST 2110-21: none (SDP declares narrow)"), std::string::npos) << out;
    EXPECT_NE(out.find("burst-above-cmax"), std::string::npos) << out;
}

TEST_F(CaptureFaultsTest, EachPathOfADuplicateGroupIsJudgedOnItsOwn) {
    CaptureShape shape;
    shape.height = 720;  // judged by ST 2110-21 too
    shape.pictures = 20;
    shape.keepAlives = false;
    shape.secondPath = true;
    shape.faultPicture = 10;
    shape.fault = Injected::kLostOnSecondPath;
    const CaptureFiles files = MakeCapture(shape, Folder(), "two-paths");
    std::string out;
    EXPECT_EQ(Analyze(files, out), 1) << out;
    const std::size_t primary = out.find("two-paths-video.sdp (primary): video 64x720p 50/1 8-bit to 239.1.1.1:5004");
    const std::size_t secondary = out.find("two-paths-video.sdp (secondary): video 64x720p 50/1 8-bit to 239.2.1.1:5004");
    ASSERT_NE(primary, std::string::npos) << out;
    ASSERT_NE(secondary, std::string::npos) << out;
    ASSERT_LT(primary, secondary) << out;
    // The primary path is whole; the secondary lost one packet, which breaks
    // its picture too.
    const std::string first = out.substr(primary, secondary - primary);
    const std::string second = out.substr(secondary, out.find("two-paths-audio.sdp") - secondary);
    EXPECT_NE(first.find("network: 14400 packets, 0 lost"), std::string::npos) << first;
    EXPECT_NE(first.find("ST 2110-21: narrow"), std::string::npos) << first;
    EXPECT_NE(first.find("faults: 0"), std::string::npos) << first;
    EXPECT_NE(second.find("network: 14399 packets, 1 lost"), std::string::npos) << second;
    EXPECT_NE(second.find("lost-packet"), std::string::npos) << second;
    // A lost packet is no fault of the sender's timing.
    EXPECT_NE(second.find("ST 2110-21: narrow"), std::string::npos) << second;
    EXPECT_NE(out.find("VERDICT: FAULTS"), std::string::npos) << out;
}

TEST_F(CaptureFaultsTest, DescribedStreamWithNoPacketIsAFault) {
    CaptureShape shape;
    shape.pictures = 20;
    shape.keepAlives = false;
    shape.audio = false;
    CaptureFiles files = MakeCapture(shape, Folder(), "no-audio");
    shape.audio = true;
    files.sdp = MakeCapture(shape, Folder(), "with-audio").sdp;  // the audio SDP too
    std::string out;
    EXPECT_EQ(Analyze(files, out), 1) << out;
    EXPECT_NE(out.find("stream-missing: no packet of this stream arrived"), std::string::npos) << out;
}

TEST_F(CaptureFaultsTest, TenBitAnd1001RateCaptureIsClean) {
    CaptureShape shape;
    shape.depth = 10;
    shape.rateNumerator = 60000;
    shape.rateDenominator = 1001;
    shape.pictures = 300;
    shape.keepAlives = false;
    const CaptureFiles files = MakeCapture(shape, Folder(), "ten-bit");
    std::string out;
    EXPECT_EQ(Analyze(files, out), 0) << out;
    // The phase at a frame's start repeats every 150 frames at this rate; a
    // 64-pixel wipe does not say which of them a frame is.
    EXPECT_NE(out.find("A/V: not measured"), std::string::npos) << out;
}

}  // namespace
}  // namespace kestrum::analyze_test
