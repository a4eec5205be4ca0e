// The hand-written readers under the analyser: RTP headers, sequence
// tracking, the media clock's cadence, RFC 4175 rows and the SDP reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyze/core/media_clock.h"
#include "analyze/core/rfc4175.h"
#include "analyze/core/rtp_packet.h"
#include "analyze/core/sequence_tracker.h"
#include "analyze/input/sdp_reader.h"
#include "outputs/common/rtp/sdp.h"
#include "outputs/common/signal_readers/wipe_reading.h"

namespace kestrum::analyze {
namespace {

TEST(RtpPacketTest, ReadsTheHeaderAndStepsOverCsrcExtensionAndPadding) {
    // V=2 P=1 X=1 CC=1, M=1 PT=96, seq 0x1234, ts 0xAABBCCDD, SSRC, CSRC,
    // extension of one word, payload "xy", two bytes of padding.
    const std::vector<std::uint8_t> bytes{0xB1, 0xE0, 0x12, 0x34, 0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4, 9, 9, 9, 9,
                                          0xBE, 0xDE, 0x00, 0x01, 7, 7, 7, 7, 'x', 'y', 0, 2};
    RtpPacket packet;
    ASSERT_TRUE(ParseRtp(bytes, packet));
    EXPECT_TRUE(packet.marker);
    EXPECT_EQ(packet.payloadType, 96);
    EXPECT_EQ(packet.sequence, 0x1234);
    EXPECT_EQ(packet.timestamp, 0xAABBCCDDu);
    ASSERT_EQ(packet.payload.size(), 2u);
    EXPECT_EQ(packet.payload[0], 'x');

    const std::vector<std::vector<std::uint8_t>> bad{
        {0x80, 0x60, 0, 1},                                       // short
        {0x40, 0x60, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},               // version 1
        {0x8F, 0x60, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},               // 15 CSRCs missing
        {0xA0, 0x60, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 9},      // padding longer than the payload
    };
    for (const auto& b : bad) EXPECT_FALSE(ParseRtp(b, packet));
}

TEST(SequenceTrackerTest, TellsGapsDuplicatesAndReorderingApart) {
    struct Step {
        std::uint16_t sequence;
        SequenceEvent event;
        std::uint32_t gap;
    };
    const Step steps[] = {
        {65533, SequenceEvent::kFirst, 0},   {65534, SequenceEvent::kInOrder, 0},
        {1, SequenceEvent::kGap, 2},         // 65535 and 0 missing, across the wrap
        {0, SequenceEvent::kReordered, 0},   // one of them after all
        {0, SequenceEvent::kDuplicate, 0},   {2, SequenceEvent::kInOrder, 0},
        {1, SequenceEvent::kDuplicate, 0},
    };
    SequenceTracker tracker;
    for (const Step& step : steps) {
        std::uint32_t gap = 0;
        EXPECT_EQ(tracker.Next(step.sequence, gap), step.event) << step.sequence;
        EXPECT_EQ(gap, step.gap) << step.sequence;
    }
    EXPECT_EQ(tracker.Counts().lost, 1u);
    EXPECT_EQ(tracker.Counts().duplicates, 2u);
    EXPECT_EQ(tracker.Counts().reordered, 1u);
}

TEST(SequenceTrackerTest, ALatePacketAfterTheWindowWrappedIsReorderedNotADuplicate) {
    // 0 to 8000 with 4196 held back: its slot in the 4096-packet window was
    // packet 100's, so it is found only if the window forgets as it moves.
    SequenceTracker tracker;
    std::uint32_t gap = 0;
    for (std::uint16_t sequence = 0; sequence <= 8000; ++sequence)
        if (sequence != 4196) tracker.Next(sequence, gap);
    EXPECT_EQ(tracker.Counts().lost, 1u);
    EXPECT_EQ(tracker.Next(4196, gap), SequenceEvent::kReordered);
    EXPECT_EQ(tracker.Counts().lost, 0u);
    EXPECT_EQ(tracker.Counts().reordered, 1u);
    EXPECT_EQ(tracker.Counts().duplicates, 0u);
    // Beyond the window a late one cannot be told from a duplicate: it is
    // taken for a late one that filled its gap.
    for (std::uint16_t sequence = 8001; sequence <= 12000; ++sequence)
        if (sequence != 8100) tracker.Next(sequence, gap);
    tracker.Next(12300, gap);
    EXPECT_EQ(tracker.Next(8100, gap), SequenceEvent::kTooLate);
    EXPECT_EQ(tracker.Counts().reordered, 2u);
    EXPECT_EQ(tracker.Counts().lost, 299u);  // 12001 to 12299
}

TEST(MediaClockTest, OnlyThePicturesStartInWholeTicksIsOnTheCadence) {
    // Picture k starts at k x rate x den / num ticks; the sender stamps
    // that toward zero, and one tick either side is off the cadence.
    struct Case {
        std::uint32_t clockRate, numerator, denominator;
        std::int64_t ticks;
        std::int64_t picture;
        bool on;
    };
    const std::int64_t far = std::int64_t{1797000000} * 60000 / 1001;  // a picture near 2026 on TAI
    const std::int64_t farTicks = far * 3003 / 2;                       // far x 1501.5, whole
    const Case cases[] = {
        // 59.94 at 90 kHz: picture 1 at 1501.5 ticks, stamped 1501.
        {90000, 60000, 1001, 0, 0, true},
        {90000, 60000, 1001, 1501, 1, true},
        {90000, 60000, 1001, 1502, 1, false},
        {90000, 60000, 1001, 1500, 1, false},
        {90000, 60000, 1001, 3003, 2, true},
        {90000, 60000, 1001, 3002, 2, false},
        {90000, 60000, 1001, farTicks, far, true},
        {90000, 60000, 1001, farTicks + 1, far, false},
        // 50 at 90 kHz: whole ticks.
        {90000, 50, 1, 1800, 1, true},
        {90000, 50, 1, 1801, 1, false},
        {90000, 50, 1, 1799, 1, false},
        // 48 kHz: 25 Hz whole (1920), 59.94 at 800.8 and 1601.6 ticks.
        {48000, 25, 1, 1920, 1, true},
        {48000, 25, 1, 1921, 1, false},
        {48000, 25, 1, 1919, 1, false},
        {48000, 60000, 1001, 800, 1, true},
        {48000, 60000, 1001, 801, 1, false},
        {48000, 60000, 1001, 1601, 2, true},
        {48000, 60000, 1001, 1602, 2, false},
        {48000, 60000, 1001, 1600, 2, false},
    };
    for (const Case& c : cases) {
        const PictureCadence cadence(c.clockRate, c.numerator, c.denominator);
        bool on = false;
        const std::int64_t picture = cadence.PictureOf(c.ticks, on);
        EXPECT_EQ(on, c.on) << c.clockRate << " Hz, " << c.ticks << " ticks";
        if (c.on) {
            EXPECT_EQ(picture, c.picture) << c.ticks;
            EXPECT_EQ(MediaClockAtFrame(picture, c.clockRate, c.numerator, c.denominator), c.ticks);
        }
    }
}

TEST(MediaClockTest, TimestampsUnwrapToTheTickCountNearestTheirArrival) {
    // Both sides of a wrap of the 32-bit timestamp: 90 kHz wraps every
    // 47721.86 s, 48 kHz every 89478.49 s.
    constexpr std::int64_t kWrap = std::int64_t{1} << 32;
    struct Case {
        std::uint32_t clockRate;
        std::int64_t arrivalTicks;  // the full count at arrival
        std::int64_t stampTicks;    // the full count stamped
    };
    const std::int64_t wrap90 = 37665 * kWrap;  // a wrap in 2026 at 90 kHz
    const std::int64_t wrap48 = 20087 * kWrap;
    const Case cases[] = {
        {90000, wrap90 + 90, wrap90 - 90},    // stamped before the wrap, arrived after it
        {90000, wrap90 - 90, wrap90 + 90},    // stamped after it (a sender ahead), arrived before
        {90000, wrap90 + 900000, wrap90 + 899000},
        {90000, wrap90 - 1, wrap90 - 2},
        {48000, wrap48 + 48, wrap48 - 4800},
        {48000, wrap48 - 48, wrap48 + 48},
    };
    for (const Case& c : cases) {
        // Whole ticks at arrival, as nanoseconds.
        const std::int64_t arrivalNs = c.arrivalTicks / c.clockRate * 1000000000 +
                                       (c.arrivalTicks % c.clockRate) * 1000000000 / c.clockRate + 1;
        const auto timestamp = static_cast<std::uint32_t>(c.stampTicks % kWrap);
        EXPECT_EQ(UnwrapTimestamp(timestamp, arrivalNs, c.clockRate), c.stampTicks)
            << c.clockRate << " Hz, " << c.arrivalTicks << " arrival ticks";
        EXPECT_EQ(TicksToNs(c.stampTicks, c.clockRate) / 1000000000, c.stampTicks / c.clockRate);
    }
}

// A 10-bit row of the wipe, Cb Y0 Cr Y1 packed in 5 bytes.
std::vector<std::uint8_t> TenBitRow(std::uint32_t width, std::uint32_t edge) {
    std::vector<std::uint8_t> row;
    for (std::uint32_t x = 0; x < width; x += 2) {
        const std::uint64_t y0 = x < edge ? 64 : 940;
        const std::uint64_t y1 = x + 1 < edge ? 64 : 940;
        const std::uint64_t bits = std::uint64_t{512} << 30 | y0 << 20 | std::uint64_t{512} << 10 | y1;
        for (int shift = 32; shift >= 0; shift -= 8) row.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return row;
}

TEST(Rfc4175Test, PutsSegmentsInTheirRowsAndTheWipeReaderFindsTheEdge) {
    // Two segments in one packet: row 3 of the second field from pixel 0
    // (continuation set), then row 4 of it from pixel 4.
    const std::vector<std::uint8_t> row = TenBitRow(8, 3);
    std::vector<std::uint8_t> payload{0x00, 0x07, 0x00, 10, 0x80, 0x03, 0x80, 0x00, 0x00, 10, 0x80, 0x04, 0x00, 0x04};
    payload.insert(payload.end(), row.begin(), row.begin() + 10);
    payload.insert(payload.end(), row.begin() + 10, row.end());
    VideoPayload parsed;
    ASSERT_TRUE(ParseVideoPayload(payload, parsed));
    EXPECT_EQ(parsed.extendedSequence, 7);
    ASSERT_EQ(parsed.segmentCount, 2u);
    EXPECT_TRUE(parsed.segments[0].secondField);
    EXPECT_EQ(parsed.segments[0].row, 3);
    EXPECT_EQ(parsed.segments[1].row, 4);
    EXPECT_EQ(parsed.segments[1].offsetPixels, 4);

    // A 8 x 2 picture (a field of 8 x 4) filled row by row reads as the wipe.
    PictureRows picture(8, 2, 10);
    for (std::uint16_t r = 0; r < 2; ++r) {
        RowSegment whole{static_cast<std::uint16_t>(row.size()), true, r, 0, row};
        ASSERT_TRUE(picture.Add(whole));
    }
    EXPECT_TRUE(picture.Complete());
    EXPECT_TRUE(picture.RowsEqual());
    std::vector<std::uint8_t> unpacked;
    std::int32_t format = 0;
    picture.FirstRowForReader(unpacked, format);
    const auto reading = signal_readers::ReadWipePicture(unpacked.data(), 8, 1, 32, format);
    EXPECT_TRUE(reading.Ok());
    EXPECT_EQ(reading.edge, 3);

    // Segments outside the picture, or not whole pixel groups, are refused;
    // headers that promise more than the payload holds do not parse.
    EXPECT_FALSE(picture.Add(RowSegment{10, false, 2, 0, row}));
    EXPECT_FALSE(picture.Add(RowSegment{10, false, 0, 8, row}));
    EXPECT_FALSE(picture.Add(RowSegment{7, false, 0, 0, row}));
    payload.resize(payload.size() - 1);
    EXPECT_FALSE(ParseVideoPayload(payload, parsed));
}

TEST(SdpReaderTest, ReadsTheThreeEssencesAndSaysWhyOthersFail) {
    StreamDescription d;
    std::string why;
    ASSERT_EQ(ReadSdp("v=0\r\nc=IN IP4 239.1.2.3/64\r\nm=video 5004 RTP/AVP 96\r\na=rtpmap:96 raw/90000\r\n"
                      "a=fmtp:96 sampling=YCbCr-4:2:2; width=1920; height=1080; exactframerate=30000/1001; "
                      "depth=10; interlace; TP=2110TPW; TROFF=500\r\n",
                      d, why),
              0)
        << why;
    EXPECT_EQ(d.essence, Essence::kVideo);
    EXPECT_EQ(d.destination, 0xEF010203u);
    EXPECT_EQ(d.port, 5004);
    EXPECT_EQ(d.rateNumerator, 30000u);
    EXPECT_EQ(d.rateDenominator, 1001u);
    EXPECT_TRUE(d.interlaced);
    EXPECT_EQ(d.declaredType, SenderType::kWide);
    EXPECT_DOUBLE_EQ(d.troS, 0.0005);

    ASSERT_EQ(ReadSdp("c=IN IP4 10.0.0.1\nm=audio 5006 RTP/AVP 97\na=rtpmap:97 L24/48000/8\n", d, why), 0) << why;
    EXPECT_EQ(d.essence, Essence::kAudio);
    EXPECT_EQ(d.channels, 8u);
    ASSERT_EQ(ReadSdp("c=IN IP4 10.0.0.1\nm=video 5008 RTP/AVP 100\na=rtpmap:100 smpte291/90000\n", d, why), 0);
    EXPECT_EQ(d.essence, Essence::kAncillary);

    const char* bad[] = {
        "hello",
        "c=IN IP6 ::1\nm=video 1 RTP/AVP 96\na=rtpmap:96 raw/90000\n",
        "c=IN IP4 1.2.3\nm=video 1 RTP/AVP 96\na=rtpmap:96 raw/90000\n",
        "c=IN IP4 1.2.3.4\nm=video 99999 RTP/AVP 96\na=rtpmap:96 raw/90000\n",
        "c=IN IP4 1.2.3.4\nm=video 1 RTP/AVP 96\na=rtpmap:96 raw/90000\n",  // no format
        "c=IN IP4 1.2.3.4\nm=video 1 RTP/AVP 96\na=rtpmap:96 H264/90000\n",
        "c=IN IP4 1.2.3.4\nm=video 1 RTP/AVP 96\n",
    };
    for (const char* text : bad) {
        why.clear();
        EXPECT_NE(ReadSdp(text, d, why), 0) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST(SdpReaderTest, ReadsEachPathOfADuplicateGroupAsWritten) {
    // As the ST 2110 sender writes them: video to two multicast groups, audio
    // to two unicast addresses.
    rtp::SdpStream video;
    video.sourceAddress = "192.168.1.2";
    video.destinationAddress = "239.1.1.1";
    video.width = 1280;
    video.height = 720;
    video.secondPath = rtp::SdpSecondPath{"192.168.2.2", "239.2.1.1"};
    rtp::SdpStream audio;
    audio.essence = rtp::SdpEssence::Audio;
    audio.port = 5006;
    audio.payloadType = 97;
    audio.secondPath = rtp::SdpSecondPath{"127.0.0.1", "127.0.0.2"};
    struct Path {
        const char* mid;
        std::uint32_t destination;
    };
    const struct {
        const char* name;
        rtp::SdpStream stream;
        Essence essence;
        Path paths[2];
    } cases[] = {
        {"video", video, Essence::kVideo, {{"primary", 0xEF010101u}, {"secondary", 0xEF020101u}}},
        {"audio", audio, Essence::kAudio, {{"primary", 0x7F000001u}, {"secondary", 0x7F000002u}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StreamDescription> paths;
        std::string why;
        ASSERT_EQ(ReadSdpPaths(rtp::SdpText(c.stream), paths, why), 0) << why;
        ASSERT_EQ(paths.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(paths[i].mid, c.paths[i].mid);
            EXPECT_EQ(paths[i].destination, c.paths[i].destination);
            EXPECT_EQ(paths[i].port, c.stream.port);
            EXPECT_EQ(paths[i].payloadType, c.stream.payloadType);
            EXPECT_EQ(paths[i].essence, c.essence);
        }
        EXPECT_EQ(c.essence == Essence::kVideo ? paths[1].width : paths[1].channels,
                  c.essence == Essence::kVideo ? 1280u : 2u);
        // Only a reader of one path refuses it.
        StreamDescription one;
        EXPECT_NE(ReadSdp(rtp::SdpText(c.stream), one, why), 0);
    }
    // A plain description is one path without a mid, as before.
    rtp::SdpStream plain = video;
    plain.secondPath.reset();
    std::vector<StreamDescription> paths;
    std::string why;
    ASSERT_EQ(ReadSdpPaths(rtp::SdpText(plain), paths, why), 0) << why;
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].mid, "");
    EXPECT_EQ(paths[0].destination, 0xEF010101u);
}

TEST(SdpReaderTest, RefusesDuplicateGroupsThatDoNotDescribeOneStreamOnTwoPaths) {
    const std::string media = "m=video 5004 RTP/AVP 96\na=rtpmap:96 raw/90000\n"
                              "a=fmtp:96 width=64; height=16; exactframerate=50; depth=8\n";
    const auto section = [&media](const std::string& address, const std::string& mid) {
        return media + "c=IN IP4 " + address + "\na=mid:" + mid + "\n";
    };
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"a mid no section has", "a=group:DUP primary tertiary\n" + section("239.1.1.1", "primary") +
                                     section("239.2.1.1", "secondary"),
         "the DUP group names tertiary, which no media section has"},
        {"a mid named twice", "a=group:DUP primary primary\n" + section("239.1.1.1", "primary") +
                                  section("239.2.1.1", "secondary"),
         "the DUP group names primary, which is not one media section's alone"},
        {"a section outside the group", "a=group:DUP primary secondary\n" + section("239.1.1.1", "primary") +
                                            section("239.2.1.1", "secondary") + section("239.3.1.1", "third"),
         "outside the DUP group"},
        {"an empty group", "a=group:DUP \n" + section("239.1.1.1", "primary"), "names no media section"},
        {"two groups", "a=group:DUP primary secondary\na=group:DUP primary secondary\n" +
                           section("239.1.1.1", "primary") + section("239.2.1.1", "secondary"),
         "more than one DUP group"},
        {"paths of different formats",
         "a=group:DUP primary secondary\n" + section("239.1.1.1", "primary") +
             "m=audio 5004 RTP/AVP 97\na=rtpmap:97 L24/48000/2\nc=IN IP4 239.2.1.1\na=mid:secondary\n",
         "the paths primary and secondary of the DUP group describe different streams"},
        {"paths a capture cannot tell apart", "a=group:DUP primary secondary\n" + section("239.1.1.1", "primary") +
                                                  section("239.1.1.1", "secondary"),
         "share destination and port"},
        {"a section without its connection", "a=group:DUP primary secondary\n" + section("239.1.1.1", "primary") +
                                                 media + "a=mid:secondary\n",
         "the media section secondary: no connection line"},
        // Several media sections not grouped as duplicates: one SDP file a stream.
        {"no group", section("239.1.1.1", "primary") + section("239.2.1.1", "secondary"),
         "more than one media line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StreamDescription> paths;
        std::string why;
        EXPECT_NE(ReadSdpPaths(c.text, paths, why), 0);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace kestrum::analyze
