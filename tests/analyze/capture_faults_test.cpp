// Captures made from a tiny format, clean and with one fault each: the clean
// one passes, and every injected fault is found and named.
#include <set>
#include <string>

#include "analyze/core/findings.h"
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
    // The keep-alive was made 40 ms before its picture's time (the
    // generator's lead) and came 1.764 ms after it (TRO, 764 us, and 1 ms
    // through the chain).
    EXPECT_NE(out.find("delay (arrival - carried UTC, ms): min 41.764"), std::string::npos) << out;
    EXPECT_NE(out.find("the generator's lead (the picture's time - carried UTC: its feed delay): min 40.000"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("the chain (arrival - the picture's time): min 1.764"), std::string::npos) << out;
    // Every frame's audio begins where its counter says.
    EXPECT_NE(out.find("mean 0.00, min 0, max 0 sample frames, mean 0.000 ms"), std::string::npos) << out;
}

TEST_F(CaptureFaultsTest, CapturesOfACleanPlayoutAreCleanHoweverTheyAreCut) {
    struct Case {
        const char* name;
        CaptureShape shape;
        const char* says;  // in the verdict line
    };
    const auto shape = [](std::uint32_t pictures, std::uint32_t before, std::uint32_t after, std::uint32_t offset,
                          std::int64_t startTaiMs) {
        CaptureShape s;
        s.pictures = pictures;
        s.blackBefore = before;
        s.blackAfter = after;
        s.counterOffset = offset;
        s.startTaiMs = startTaiMs;
        return s;
    };
    const auto empty = [](CaptureShape s) {
        s.emptyAncPackets = true;
        return s;
    };
    const Case cases[] = {
        // From before Start to after Stop: the black start-up and end
        // pictures and their silence are counted, not judged (no
        // repeated-picture), and the keep-alives are owed within the signal.
        {"start and end of a playout", shape(2150, 50, 60, 0, 0),
         "2040 pictures, 1958400 sample frames and 3 keep-alives judged, every one Kestrum's signal; every packet "
         "arrived, in order, its timestamp on the epoch's cadence; 49 pictures and 48000 sample frames of black and "
         "silence before the signal and 60 pictures and 57600 sample frames after it, counted, not judged"},
        // Shorter than the keep-alives' cadence, and none in it: not missing.
        {"shorter than the cadence", shape(300, 0, 0, 500, 0),
         "keep-alives: none due: the signal lasted 59"},
        // So with an empty ancillary packet with every picture that has no
        // keep-alive, as the ST 2110 output sends them.
        {"empty ancillary packets", empty(shape(300, 0, 0, 500, 0)), "keep-alives: none due: the signal lasted 59"},
        {"empty ancillary packets amid keep-alives", empty(shape(2100, 0, 0, 0, 0)), "3 keep-alives judged"},
        // Across a wrap of the 32-bit timestamps, at 90 kHz and at 48 kHz.
        // (The capture begins inside its first picture: 99 are whole.)
        {"90 kHz wrap", shape(100, 0, 0, 0, 1797443812360), "99 pictures, 96000 sample frames and 1 keep-alive judged"},
        {"48 kHz wrap", shape(100, 0, 0, 0, 1797354333880), "99 pictures, 96000 sample frames and 1 keep-alive judged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureFiles files = MakeCapture(c.shape, Folder(), c.name);
        std::string out;
        EXPECT_EQ(Analyze(files, out), 0) << out;
        EXPECT_NE(out.find(std::string("VERDICT: CLEAN: ")), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("repeated-picture"), std::string::npos) << out;
    }
}

TEST_F(CaptureFaultsTest, SignalThatNeverBeganIsNotClean) {
    // Black and silence only: a capture made before Start.
    CaptureShape shape;
    shape.pictures = 100;
    shape.blackBefore = 100;
    shape.keepAlives = false;
    const CaptureFiles files = MakeCapture(shape, Folder(), "black");
    std::string out;
    EXPECT_EQ(Analyze(files, out), 1) << out;
    EXPECT_NE(out.find("nothing-judged: every one of the 99 pictures is black: the signal never began"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("nothing-judged: the 96000 sample frames are silence throughout"), std::string::npos) << out;
}

TEST_F(CaptureFaultsTest, SdpThatDoesNotFitTheStreamIsSaidOnce) {
    struct Case {
        const char* name;
        std::uint32_t sdpDepth, sdpWidth;
        bool sdpInterlaced;
        const char* says;
    };
    const Case cases[] = {
        {"depth", 10, 0, false, "the pictures are 16 rows of 128 bytes (64 pixels at 8 bits); the SDP describes 16 "
                                "rows of 64 pixels at 10 bits (160 bytes), progressive"},
        {"width", 0, 128, false, "the pictures are 16 rows of 128 bytes (64 pixels at 8 bits); the SDP describes 16 "
                                 "rows of 128 pixels at 8 bits (256 bytes), progressive"},
        {"scan", 0, 0, true, "the pictures are 16 rows of 128 bytes (64 pixels at 8 bits): whole frames of a "
                             "progressive picture; the SDP describes 8 rows of 64 pixels at 8 bits (128 bytes), a "
                             "field of an interlaced picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureShape shape;
        shape.pictures = 300;
        shape.keepAlives = false;
        shape.sdpDepth = c.sdpDepth;
        shape.sdpWidth = c.sdpWidth;
        shape.sdpInterlaced = c.sdpInterlaced;
        const CaptureFiles files = MakeCapture(shape, Folder(), c.name);
        std::string out;
        EXPECT_EQ(Analyze(files, out), 1) << out;
        EXPECT_NE(out.find("VERDICT: FAULTS: 1 found (1 sdp-mismatch)"), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("content not judged: the stream does not fit its SDP"), std::string::npos) << out;
    }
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

// The kinds of fault the JSON report lists, each once.
std::set<std::string> KindsFound(const std::string& json) {
    std::set<std::string> kinds;
    const std::string key = "\"kind\":\"";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        const std::size_t from = at + key.size();
        kinds.insert(json.substr(from, json.find('"', from) - from));
    }
    return kinds;
}

TEST_F(CaptureFaultsTest, EveryInjectedFaultIsFoundAndNamed) {
    struct Case {
        Injected fault;
        const char* name;
        const char* detail;  // of the fault, where the kind alone does not tell the cases apart
        std::set<std::string> also;  // the other kinds the same fault causes
        bool pacing = false;         // judged by ST 2110-21: a 720p raster, 40 pictures
        bool keepAlives = false;     // long enough for three keep-alives
        std::uint32_t sdpDepth = 0;
    };
    // The pacing cases are 720p50 narrow (720 packets): the receiver reads
    // one packet every 26.67 us and waits at most VRX_FULL x TRS = 8 x 26.67
    // = 213 us (less than TRO, 746.67 us) for a late first packet.
    const Case cases[] = {
        {Injected::kLostPacket, "lost-packet", "1 packet(s) missing", {"picture-incomplete"}},
        {Injected::kDuplicatePacket, "duplicate-packet", "sequence", {}},
        // It came after its turn in the receiver too.
        {Injected::kReorderedPacket, "reordered-packet", "after a later one", {"vrx-underrun"}, true},
        {Injected::kPacketTooLarge, "packet-too-large", "above 1460", {}},
        {Injected::kBurstAboveCmax, "burst-above-cmax", "Cinst 5 above CMAX 4 (narrow)", {"vrx-overflow"}, true},
        {Injected::kBurstAboveCmax, "vrx-overflow", "above VRX_FULL", {"burst-above-cmax"}, true},
        {Injected::kLatePicture, "vrx-underrun",
         "the first packet came 500 us after the earliest picture's, beyond the 213 us a receiver can wait (narrow)",
         {}, true},
        {Injected::kLateWithinPicture, "vrx-underrun",
         "packet 9 came 26.7 us after the receiver's read (narrow, reads from the first packet)", {}, true},
        {Injected::kTimestampOffEpoch, "timestamp-off-epoch", "", {}},
        {Injected::kCadenceBreak, "cadence-break", "1 picture(s) missing before this timestamp", {}},
        {Injected::kPictureIncomplete, "picture-incomplete", "bytes of the picture arrived", {}},
        {Injected::kRepeatedFrame, "repeated-picture", "", {}},
        {Injected::kMissingAtOutput, "skipped-picture", "3 black picture(s) amid the signal", {"tone-break"}},
        {Injected::kPictureOutOfOrder, "picture-out-of-order", "", {}},
        {Injected::kWrongLevels, "wrong-levels", "not the wipe", {}},
        {Injected::kOneSampleAudioGap, "audio-gap", "1 sample frame(s) missing", {}},
        {Injected::kAudioSilentMidway, "tone-break", "the tone breaks into silence for 4800 sample frame(s)", {}},
        {Injected::kAudioSilentEarly, "tone-break", "ms before the last picture of the signal", {}},
        {Injected::kAudioNoise, "tone-break", "the samples are not the tone", {}},
        {Injected::kAudioOtherTone, "tone-break", "the samples are not the tone", {}},
        {Injected::kChannelsDiffer, "channels-differ", "", {}},
        {Injected::kAudioLate, "av-misaligned", "", {}},
        {Injected::kMissingKeepAlive, "missing-keep-alive", "1 keep-alive(s) missing before message 2", {}, false, true},
        {Injected::kKeepAliveNumber, "keep-alive-number", "message 5, expected 1", {}, false, true},
        {Injected::kKeepAliveInvalid, "keep-alive-invalid", "", {"missing-keep-alive"}, false, true},
        {Injected::kBadPayload, "bad-payload", "RFC 4175 headers do not parse", {"picture-incomplete"}},
        {Injected::kNoAudioPackets, "stream-missing", "no packet of this stream arrived", {}},
        {Injected::kWrongPayloadType, "wrong-payload-type", "RTP payload type 98, the SDP's is 96", {}},
        {Injected::kNone, "sdp-mismatch",
         "the pictures are 16 rows of 128 bytes (64 pixels at 8 bits); the SDP describes 16 rows of 64 pixels at 10 "
         "bits (160 bytes), progressive; its content was not judged",
         {}, false, false, 10},
        {Injected::kNoMarkers, "nothing-judged", "no whole picture: 1600 packets and no RTP marker bit", {}},
        {Injected::kAudioSilence, "nothing-judged", "the 96000 sample frames are silence throughout", {}},
    };
    std::set<std::string> provoked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        provoked.insert(c.name);
        CaptureShape shape;
        shape.fault = c.fault;
        shape.sdpDepth = c.sdpDepth;
        if (c.pacing) {
            shape.height = 720;
            shape.pictures = 40;
            shape.faultPicture = 30;
            shape.keepAlives = false;
        } else if (!c.keepAlives) {
            shape.pictures = 100;
            shape.faultPicture = 50;
        }
        const CaptureFiles files = MakeCapture(shape, Folder(), c.name);
        std::string out;
        EXPECT_EQ(Analyze(files, out, {"--json"}), 1) << out;
        EXPECT_NE(out.find(std::string("\"kind\":\"") + c.name + "\",\"timeS\""), std::string::npos)
            << out.substr(0, 4000);
        EXPECT_NE(out.find(c.detail), std::string::npos) << out.substr(0, 4000);
        // Nothing else: each fault is named for what it is.
        std::set<std::string> expected = c.also;
        expected.insert(c.name);
        EXPECT_EQ(KindsFound(out), expected) << out.substr(0, 4000);
    }
    // A Matroska file's kind, which no capture can show: provoked by the
    // unfinished and cut files of matroska_input_test.cpp.
    provoked.insert(analyze::FaultName(analyze::FaultKind::kFileIncomplete));
    for (int k = 0; k < analyze::kFaultKinds; ++k)
        EXPECT_EQ(provoked.count(analyze::FaultName(static_cast<analyze::FaultKind>(k))), 1u)
            << analyze::FaultName(static_cast<analyze::FaultKind>(k)) << " is provoked by no case";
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
