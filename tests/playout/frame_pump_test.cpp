// The frame pump's steps against the stepped virtual output: what it decides,
// what it counts and the exact calls the output sees.
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "platform/kernel/clock.h"

#include "playout/rules.h"
#include "support/playout_fixture.h"
#include "support/portable.h"

namespace kestrum::testing {
namespace {

using Op = vo::Operation;

// Far enough above zero that P - 5 does not wrap around in unsigned arithmetic.
constexpr std::uint64_t P = 1000;
// 100 ms is 2.5 frames at this rate, which rounds down to 2 and is then lifted to the minimum of
// 3.
constexpr std::int32_t D = 3;  // 1080i50 (25 frames a second) at "100ms"

class FramePumpTest : public PlayoutTest {
protected:
    // Two channels give the channel mask 0x3 that the call checks expect. The delay is asserted
    // because positions written as P + D mean the first frame due only while the dialog has worked
    // out the same delay.
    void PrepareInterlaced(bool fieldOrder = false) {
        vo::OutputEntry entry = PresetEntry("1080i50");
        entry.video.fieldOrder = fieldOrder ? 1 : 0;
        entry.audio.channels = 2;
        Prepare({entry}, P);
        ASSERT_EQ(State().m_delayFrames, D);
    }
};

// A frame more than D ahead of the position waits, and one that is 1 or 2 ahead still goes out but
// counts a warning. A frame at or behind the position is moved to P + 2 and the frames passed over
// count as drops: from P - 5 that is 7. A late frame counts drops only, although it too ends up 2
// ahead.
TEST_F(FramePumpTest, DecidesAgainstThePositionAndCounts) {
    struct Case {
        const char* label;
        std::uint64_t nextFrame;
        // What PumpFrame returns: 0 lets the caller pump again at once, 1 says that the next frame
        // is not due yet.
        std::int32_t result;
        std::int32_t drops;
        std::int32_t warnings;
        std::uint64_t sentFrame;  // 0: nothing sent
        bool statusSet;
    } const cases[] = {
        {"P + D is sent", P + D, 0, 0, 0, P + D, false},
        {"P + D + 1 is too early", P + D + 1, 1, 0, 0, 0, false},
        {"P + 3 is sent quietly", P + 3, 0, 0, 0, P + 3, false},
        {"P + 2 is sent with a warning", P + 2, 0, 0, 1, P + 2, true},
        {"P + 1 is sent with a warning", P + 1, 0, 0, 1, P + 1, true},
        {"P is skipped by 2", P, 0, 2, 0, P + 2, true},
        {"P - 5 is skipped by 7", P - 5, 0, 7, 0, P + 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new playout for each case brings both counts back to zero, so the expected numbers are
        // totals and not differences.
        PrepareInterlaced();
        State().m_nextFrame = c.nextFrame;
        // Read before the pump, since the check further down is on how far the counter moves. From
        // P - 5 it moves by 8: 7 frames skipped and 1 sent.
        const std::int64_t counterBefore = State().m_frameCounter;
        EXPECT_EQ(dialog_->PumpFrame(), c.result);
        EXPECT_EQ(State().m_dropCount, c.drops);
        EXPECT_EQ(State().m_warningCount, c.warnings);
        // The start text stays until something is counted, so a quiet frame must not rewrite the
        // status.
        EXPECT_EQ(StatusText(), c.statusSet ? playout::StatusText(c.drops, c.warnings) : u"No drops");
        if (c.sentFrame == 0) {
            // Waiting costs one position query and leaves the next frame as it was, so the same
            // frame is judged again at the next step.
            EXPECT_EQ(Operations(), std::vector<Op>{Op::kGetPosition});
            EXPECT_EQ(State().m_nextFrame, c.nextFrame);
        } else {
            const auto begins = CallsOf(output_.Calls(), Op::kBeginFrame);
            ASSERT_EQ(begins.size(), 1u);
            EXPECT_EQ(begins[0].position, c.sentFrame);
            EXPECT_EQ(State().m_nextFrame, c.sentFrame + 1);
            // The counter moves with the position, across drops too.
            EXPECT_EQ(State().m_frameCounter - counterBefore, static_cast<std::int64_t>(c.sentFrame + 1 - c.nextFrame));
        }
        CloseDialog();
    }
}

// The packet sits on the frame whose counter is 0 and follows the field order: with order 1, field
// 1 is sent first and the VBI line goes to field 1 as well.
TEST_F(FramePumpTest, CallOrderOfAnInterlacedFrameWithItsPacket) {
    for (const bool fieldOrder : {false, true}) {
        SCOPED_TRACE(fieldOrder ? "field 1 first" : "field 0 first");
        PrepareInterlaced(fieldOrder);
        ASSERT_EQ(dialog_->PumpFrame(), 0);
        // Frame 0 carries the keep-alive packet, on the field filled first only.
        EXPECT_EQ(Operations(), (std::vector<Op>{Op::kGetPosition, Op::kBeginFrame, Op::kPutAudio, Op::kPutVideoField,
                                                 Op::kPutVideoField, Op::kPutVbiLine, Op::kEndFrame}));
        const int first = fieldOrder ? 1 : 0;
        const auto fields = CallsOf(output_.Calls(), Op::kPutVideoField);
        EXPECT_EQ(fields[0].field, first);
        EXPECT_EQ(fields[1].field, 1 - first);
        // One field is half the 1080 lines, at 4 bytes a pixel in the 16-bit format. The pitch is
        // a single line's bytes, so the field's lines lie next to each other rather than
        // interleaved with the other field.
        EXPECT_EQ(fields[0].size, 540 * 1920 * 4);
        EXPECT_EQ(fields[0].pitch, 1920 * 4);
        EXPECT_EQ(fields[0].format, kVideoFormat16Bit);
        const auto lines = CallsOf(output_.Calls(), Op::kPutVbiLine);
        EXPECT_EQ(lines[0].field, first);
        EXPECT_EQ(lines[0].line, 16);
        EXPECT_EQ(lines[0].format, kVbiFormat10Bit);
        EXPECT_EQ(lines[0].size, 116);
        const auto audio = CallsOf(output_.Calls(), Op::kPutAudio);
        // 48000 samples a second at 25 frames make 1920 sample frames for each picture, here with
        // 4 bytes for the two channels together.
        EXPECT_EQ(audio[0].size, 1920 * 4);
        EXPECT_EQ(audio[0].channelMask, 0x3u);

        // The next frame is now P + D + 1, which is too early until the position has moved on by
        // one.
        output_.Step();
        output_.ClearCalls();
        ASSERT_EQ(dialog_->PumpFrame(), 0);
        EXPECT_EQ(Operations(), (std::vector<Op>{Op::kGetPosition, Op::kBeginFrame, Op::kPutAudio, Op::kPutVideoField,
                                                 Op::kPutVideoField, Op::kEndFrame}))
            << "frame 1 carries no packet";
        CloseDialog();
    }
}

// With no lines in the first field there is nowhere to put the packet, so even the frame with
// counter 0, which would carry it, goes out without a VBI call. A progressive picture is handed
// over in one PutVideoFrame instead of two fields.
TEST_F(FramePumpTest, ProgressiveFrameWithoutVbiLine) {
    vo::OutputEntry entry = PresetEntry("720p59.94");
    entry.vbiLinesField1 = 0;
    Prepare({entry}, P);
    ASSERT_EQ(State().m_vbiLine, -1);
    ASSERT_EQ(dialog_->PumpFrame(), 0);
    EXPECT_EQ(Operations(), (std::vector<Op>{Op::kGetPosition, Op::kBeginFrame, Op::kPutAudio, Op::kPutVideoFrame, Op::kEndFrame}));
}

// The warning is counted before BeginFrame, so a refusal leaves it standing. The next frame does
// not advance either, and the second step finds the same frame still 2 ahead and counts it again.
TEST_F(FramePumpTest, RefusedFrameIsWarnedAgainAtTheNextStep) {
    PrepareInterlaced();
    State().m_nextFrame = P + 2;
    vo::Faults faults;
    // A count, not a switch: one refusal is used up by the first step and the second goes through.
    faults.refuseBeginFrame = 1;
    vo::SetFaults(faults);
    EXPECT_NE(dialog_->PumpFrame(), 0);
    EXPECT_EQ(Operations(), (std::vector<Op>{Op::kGetPosition, Op::kBeginFrame}));
    EXPECT_EQ(State().m_warningCount, 1);
    EXPECT_EQ(State().m_nextFrame, P + 2);

    output_.ClearCalls();
    EXPECT_EQ(dialog_->PumpFrame(), 0);
    EXPECT_EQ(State().m_warningCount, 2);
    EXPECT_EQ(CallsOf(output_.Calls(), Op::kBeginFrame).at(0).position, P + 2);
}

// A frame the output does not take at its end is no error to the caller, and PumpFrame still
// returns 0. What matters is that neither the next frame nor the counter moves, because picture,
// tone and packet all follow from the counter and so come out the same on the second try.
TEST_F(FramePumpTest, FrameNotTakenIsSentAgainTheSame) {
    PrepareInterlaced();
    vo::Faults faults;
    faults.endFrameNotTaken = 1;
    vo::SetFaults(faults);
    const std::uint64_t next = State().m_nextFrame;
    EXPECT_EQ(dialog_->PumpFrame(), 0);
    EXPECT_EQ(State().m_nextFrame, next);
    EXPECT_EQ(State().m_frameCounter, 0);
    EXPECT_EQ(dialog_->PumpFrame(), 0);
    EXPECT_EQ(State().m_nextFrame, next + 1);

    const auto begins = CallsOf(output_.Calls(), Op::kBeginFrame);
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[0].position, begins[1].position);
    const auto lines = CallsOf(output_.Calls(), Op::kPutVbiLine);
    EXPECT_EQ(lines.size(), 2u) << "the packet due on frame 0 goes out again";
    const auto audio = CallsOf(output_.Calls(), Op::kPutAudio);
    EXPECT_EQ(audio[0].size, audio[1].size);
}

TEST_F(FramePumpTest, StatusAfterThreeDropsAndFourWarnings) {
    PrepareInterlaced();
    for (int i = 0; i < 4; ++i) {
        // The frame just sent was 2 ahead, so moving on by 3 makes the next one, again 2 ahead, a
        // later position than the last. No position is sent twice.
        output_.Step(3);
        State().m_nextFrame = output_.Position() + 2;
        ASSERT_EQ(dialog_->PumpFrame(), 0);
    }
    output_.Step(3);
    // From 1 behind to 2 ahead is a skip of 3. It adds nothing to the four warnings, since a late
    // frame is counted as dropped and not as close.
    State().m_nextFrame = output_.Position() - 1;
    ASSERT_EQ(dialog_->PumpFrame(), 0);
    EXPECT_EQ(StatusText(), u"Drop 3 frames, Warning about 4 frames");
}

// The drop count stops at its largest value and stays there, whichever
// addition reaches it: each late step below skips 7 frames (from 5 behind the
// position to 2 ahead of it), or skips past 32 bits after a clock jump.
TEST_F(FramePumpTest, DropCountStopsAtItsLargestValueOnEveryAddition) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // More than 32 bits can hold. The skip after this jump is 9999999999 frames, and cut to 32
    // bits it would add 1410065407 instead of stopping at the limit.
    constexpr std::uint64_t kFarJump = 10'000'000'000ULL;
    struct Case {
        const char* label;
        std::int32_t dropsBefore;
        std::uint64_t firstJump;  // 0: the first late step skips 7
        // The sum may not pass the limit: kMax - 10 + 7 is kMax - 3, while kMax - 3 + 7 would
        // overflow and has to stay at kMax.
        std::int32_t afterFirst;
    } const cases[] = {
        {"10 below the limit: 7 fit, 7 more do not", kMax - 10, 0, kMax - 3},
        {"3 below the limit: 7 reach it, 7 more stay there", kMax - 3, 0, kMax},
        {"at the limit", kMax, 0, kMax},
        {"a jump past 32 bits, then 7 more", 0, kFarJump, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PrepareInterlaced();
        State().m_dropCount = c.dropsBefore;
        if (c.firstJump != 0) {
            output_.Jump(c.firstJump);
        } else {
            State().m_nextFrame = output_.Position() - 5;
        }
        ASSERT_EQ(dialog_->PumpFrame(), 0);
        EXPECT_EQ(State().m_dropCount, c.afterFirst);
        EXPECT_EQ(StatusText(), playout::StatusText(c.afterFirst, 0));

        output_.Step();
        State().m_nextFrame = output_.Position() - 5;
        ASSERT_EQ(dialog_->PumpFrame(), 0);
        EXPECT_EQ(State().m_dropCount, kMax);
        EXPECT_EQ(StatusText(), playout::StatusText(kMax, 0));
        // Only the count stops. The position goes on being corrected to 2 ahead, so a full counter
        // does not change which frame is sent.
        EXPECT_EQ(CallsOf(output_.Calls(), Op::kBeginFrame).back().position, output_.Position() + 2);
        CloseDialog();
    }
}

// At 59.94 frames a second a slice is 800.8 sample frames (801, 801, 800,
// 801, 801, ...) and the tone's period of 120 samples at 48 kHz divides none
// of them: the length and the phase of each played slice tell which frame
// counter it was cut for. A drop skips slices with the counter, and a frame
// sent again carries the same slice.
TEST_F(FramePumpTest, AudioSlicesFollowTheFrameCounterAcrossADropAndARepeat) {
    // The tone repeats 400 times a second, so a slice's start taken modulo 120 is its phase.
    constexpr std::int64_t kTonePeriodSamples = 48000 / 400;
    vo::OutputEntry entry = PresetEntry("720p59.94");
    // The height has no part in the audio, and 16 lines keep the pictures small.
    entry.video.height = 16;
    Prepare({entry}, P);
    const double samplesPerFrame = 48000.0 / entry.audio.frameRate;
    const std::uint64_t firstPosition = State().m_nextFrame;  // counter 0
    // Ends when the next frame is too early or the pump fails. The cap of 100 keeps a pump that
    // never waits from hanging the test.
    const auto pumpUntilIdle = [&] {
        for (int sent = 0; sent < 100 && dialog_->PumpFrame() == 0; ++sent) {
        }
    };
    const auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            output_.Step();
            pumpUntilIdle();
        }
    };
    pumpUntilIdle();
    ticks(7);
    // With a delay of 6 frames the next frame was 7 ahead, so after a jump of 20 it lies 13 behind
    // and 15 frames are skipped to land 2 ahead.
    output_.Jump(20);
    pumpUntilIdle();
    ticks(3);
    vo::Faults faults;
    faults.endFrameNotTaken = 1;
    vo::SetFaults(faults);
    ticks(1);
    vo::ClearFaults();
    ticks(10);
    // Frames are played only as the position passes them, so this moves beyond the last one still
    // queued.
    output_.Step(static_cast<std::uint64_t>(State().m_delayFrames) + 1);
    // Without a real drop and a real repeat in the run, the checks below would pass without having
    // tested either.
    ASSERT_GT(State().m_dropCount, 0);
    ASSERT_EQ(output_.Stats().notTaken, 1u);

    // Rounds the running total, not each slice, so the error never builds up. Counters 0 to 4
    // start at 0, 801, 1602, 2402 and 3203, and a slice reaches from its own start to the next
    // one's.
    const auto streamSample = [&](std::int64_t counter) {
        return static_cast<std::int64_t>(static_cast<double>(counter) * samplesPerFrame + 0.5);
    };
    const auto played = output_.PlayedFrames();
    ASSERT_GE(played.size(), 20u);
    for (const auto& frame : played) {
        // Position and counter advance together, across the skipped frames too, so the counter can
        // be read back from where a frame was played.
        const auto counter = static_cast<std::int64_t>(frame.position - firstPosition);
        const std::int64_t start = streamSample(counter);
        EXPECT_EQ(frame.audioSampleFrames, static_cast<std::uint32_t>(streamSample(counter + 1) - start))
            << "the slice at position " << frame.position << " is not the one of frame counter " << counter;
        // Counter 1, for example, starts at sample 801, and 801 % 120 is a phase of 81.
        EXPECT_EQ(frame.tonePhase, start % kTonePeriodSamples)
            << "the tone at position " << frame.position << " does not start where frame counter " << counter
            << " does";
    }
}

// The flags may change while a playout runs. The first two fields belong to the frame pumped
// before the change and the last two to the one after it, so a frame never mixes depths.
TEST_F(FramePumpTest, DepthFlagsTakeEffectFromTheNextFrame) {
    PrepareInterlaced();
    State().m_video10Bit = false;
    State().m_vbi10Bit = false;
    ASSERT_EQ(dialog_->PumpFrame(), 0);
    State().m_video10Bit = true;
    output_.Step();
    ASSERT_EQ(dialog_->PumpFrame(), 0);
    const auto fields = CallsOf(output_.Calls(), Op::kPutVideoField);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].format, kVideoFormat8Bit422);
    EXPECT_EQ(fields[1].format, kVideoFormat8Bit422) << "both fields of a frame share one depth";
    // 8-bit 4:2:2 takes 2 bytes a pixel, against 4 in the 16-bit format, so pitch and format have
    // to change together.
    EXPECT_EQ(fields[0].pitch, 1920 * 2);
    EXPECT_EQ(fields[2].format, kVideoFormat16Bit);
    EXPECT_EQ(fields[3].format, kVideoFormat16Bit);
    const auto lines = CallsOf(output_.Calls(), Op::kPutVbiLine);
    // Two frames went out, but only the first, with counter 0, carried a packet.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].format, kVbiFormat8Bit);
    EXPECT_EQ(lines[0].size, 58);
}

// Without a position there is nothing to judge the frame against, so the step ends before any
// count or BeginFrame and reports the failure.
TEST_F(FramePumpTest, FailedPositionSendsNothing) {
    PrepareInterlaced();
    vo::Faults faults;
    faults.failGetPosition = true;
    vo::SetFaults(faults);
    EXPECT_NE(dialog_->PumpFrame(), 0);
    EXPECT_EQ(Operations(), std::vector<Op>{Op::kGetPosition});
    EXPECT_EQ(State().m_dropCount, 0);
}

// The signal carries on across the 32-bit limit of the frame counter as if
// counting had simply continued.
TEST_F(FramePumpTest, SignalContinuesAcrossTheCounterLimit) {
    vo::OutputEntry entry = PresetEntry("720p59.94");
    Prepare({entry}, P);
    // This is 2147483997, above the signed 32-bit limit of 2147483647, so a counter or a product
    // cut to 32 bits would show as a wrong wipe, tone or packet number.
    const std::int64_t start = 2147484000 - 3;  // a multiple of 1000 three frames on
    State().m_frameCounter = start;
    // Counts the frames that went out, to be compared with the counter at the end; with one step
    // of the position for each round nothing is dropped, so the two must agree.
    std::int64_t sent = 0;
    for (int frame = 0; frame < 40; ++frame) {
        while (dialog_->PumpFrame() == 0) ++sent;
        output_.Step();
    }
    output_.Step(static_cast<std::uint64_t>(State().m_delayFrames) + 1);
    const auto played = output_.PlayedFrames();
    ASSERT_GE(played.size(), 30u);
    // The first frame is placed the delay after the starting position, and that is the one that
    // carries the counter set above.
    const std::uint64_t firstPosition = P + static_cast<std::uint64_t>(State().m_delayFrames);
    for (const auto& frame : played) {
        const std::int64_t counter = start + static_cast<std::int64_t>(frame.position - firstPosition);
        // The wipe moves one pixel a frame and starts over at the picture width: 2147483997 % 1280
        // is 1117.
        EXPECT_EQ(frame.wipe[0], counter % 1280) << "at position " << frame.position;
        EXPECT_TRUE(frame.pictureOk);
        EXPECT_TRUE(frame.toneOk) << "at position " << frame.position;
    }
    const auto stats = output_.Stats();
    EXPECT_TRUE(stats.SignalClean());
    EXPECT_EQ(stats.wipeJumps, 0u);
    const auto packets = output_.Packets();
    // A packet goes out when the counter is a multiple of 1000, and the run passes just one.
    ASSERT_EQ(packets.size(), 1u);
    // The number is the count of thousands cut to one byte: 2147484 & 0xFF is 156.
    EXPECT_EQ(packets[0].messageNumber, (2147484000 / 1000) & 0xFF);
    EXPECT_TRUE(packets[0].Valid());
    EXPECT_EQ(State().m_frameCounter, start + sent);
}

}  // namespace
}  // namespace kestrum::testing

namespace kestrum::testing {
namespace {

// The keep-alive time is UTC whatever the local zone says.
TEST_F(FramePumpTest, KeepAliveTimeIgnoresTheLocalTimeZone) {
    // Ticks are 100 ns long, so dividing the difference by 10'000'000 gives whole seconds since
    // this epoch.
    constexpr std::uint64_t kGpsEpochTicks = 119604384000000000ull;  // 1980-01-06 on the 1601 scale
    const char* saved = std::getenv("TZ");
    // Copied at once, because the pointer from getenv may no longer hold once the variable is set
    // below.
    const std::string savedZone = saved ? saved : "";
    for (const char* zone : {"America/New_York", "Asia/Kolkata", "UTC"}) {
        SCOPED_TRACE(zone);
        kestrum::test::SetVariable("TZ", zone);
        // Makes the C library read the changed variable; local time may otherwise go on using the
        // old zone.
        tzset();
        PrepareInterlaced();
        const std::uint64_t before = (PreciseUtcTicks() - kGpsEpochTicks) / 10'000'000;
        ASSERT_EQ(dialog_->PumpFrame(), 0);
        // A second may turn over during the pump, so the packet is held between two readings
        // rather than compared with one.
        const std::uint64_t after = (PreciseUtcTicks() - kGpsEpochTicks) / 10'000'000;
        // The frame with the packet stands at P + D and is played only once the position gets
        // there.
        output_.Step(static_cast<std::uint64_t>(D));
        const auto packets = output_.Packets();
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_TRUE(packets[0].Valid());
        EXPECT_GE(packets[0].seconds, static_cast<std::uint32_t>(before));
        EXPECT_LE(packets[0].seconds, static_cast<std::uint32_t>(after));
        CloseDialog();
    }
    // An empty TZ is not the same as none, so a variable that was not set before is removed
    // instead of being set to the empty copy.
    if (saved) {
        kestrum::test::SetVariable("TZ", savedZone);
    } else {
        kestrum::test::UnsetVariable("TZ");
    }
    tzset();
}

}  // namespace
}  // namespace kestrum::testing
