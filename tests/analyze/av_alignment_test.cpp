// The tone's phase against the frame counter: the phase where a frame's
// audio begins, worked by hand from the playout's cadence, and the lag
// judged whichever of the picture and its sound comes first.
#include <gtest/gtest.h>

#include "analyze/core/av_alignment.h"

namespace kestrum::analyze {
namespace {

TEST(AvAlignmentTest, PhaseAtAFramesStartFollowsThePlayoutsCadence) {
    StreamResult audio;
    // 48 kHz at 60000/1001: 800.8 sample frames a frame, rounded half up;
    // the tone's period is 120.
    const AvAlignment av(48000, 60000, 1001, audio);
    EXPECT_EQ(av.Period(), 120);
    EXPECT_EQ(av.PhaseAtFrame(0), 0);
    EXPECT_EQ(av.PhaseAtFrame(1), 801 % 120);
    EXPECT_EQ(av.PhaseAtFrame(2), 1602 % 120);
    EXPECT_EQ(av.PhaseAtFrame(3), 2402 % 120);
    EXPECT_EQ(av.FrameSamples(0), 801);
    EXPECT_EQ(av.FrameSamples(1), 801);
    EXPECT_EQ(av.FrameSamples(2), 800);
    // Frame 60 starts at sample 48048, which the two-second buffer holds at
    // 48 modulo the rate: phase 48.
    EXPECT_EQ(av.PhaseAtFrame(60), 48);

    struct Case {
        std::uint32_t numerator;
        std::uint32_t denominator;
        std::int64_t repeats;   // the shortest period of the frame-start phase
    };
    const Case cases[] = {{50, 1, 1}, {25, 1, 1}, {60, 1, 3}, {30000, 1001, 75}, {60000, 1001, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        const AvAlignment rate(48000, c.numerator, c.denominator, audio);
        EXPECT_TRUE(rate.PhaseRepeatsEvery(c.repeats));
        EXPECT_TRUE(rate.PhaseRepeatsEvery(c.repeats * 64));
        if (c.repeats > 1) {
            EXPECT_FALSE(rate.PhaseRepeatsEvery(c.repeats - 1));
        }
        EXPECT_EQ(rate.PhaseRepeatsEvery(64), 64 % c.repeats == 0);
    }
}

TEST(AvAlignmentTest, LagIsTheSameWhicheverArrivesFirstAndReportedOnce) {
    struct Case {
        bool pictureFirst;
        std::int64_t lateSamples;  // the sound behind its pictures
        std::size_t faults;
    };
    const Case cases[] = {{true, 0, 0}, {false, 0, 0}, {true, 30, 1}, {false, 30, 1}, {false, -1, 0}, {true, -7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lateSamples) + (c.pictureFirst ? " picture first" : " sound first"));
        StreamResult audio;
        AvAlignment av(48000, 60000, 1001, audio);
        std::int64_t start = 1000000;  // the sound's position of frame 0's start
        for (std::int64_t frame = 0; frame < 40; ++frame) {
            const std::int32_t samples = av.FrameSamples(frame);
            // The tone as sent: frame `frame` begins at its own phase, heard late.
            const std::int32_t phase = static_cast<std::int32_t>(
                ((av.PhaseAtFrame(frame) - c.lateSamples) % av.Period() + av.Period()) % av.Period());
            if (c.pictureFirst) av.Frame(start, frame, frame);
            av.Tone(start, samples, phase);
            if (!c.pictureFirst) av.Frame(start, frame, frame);
            start += samples;
        }
        EXPECT_EQ(audio.avLagSamples.count, 40u);
        EXPECT_EQ(audio.avLagSamples.min, static_cast<double>(c.lateSamples));
        EXPECT_EQ(audio.avLagSamples.max, static_cast<double>(c.lateSamples));
        EXPECT_EQ(audio.faults.size(), c.faults);
    }
}

}  // namespace
}  // namespace kestrum::analyze
