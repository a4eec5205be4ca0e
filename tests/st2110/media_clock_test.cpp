#include "outputs/st2110/time/media_clock.h"

#include <gtest/gtest.h>

namespace kestrum::st2110 {
namespace {

constexpr FrameRate k60{60, 1};
constexpr FrameRate k5994{60000, 1001};
constexpr FrameRate k50{50, 1};
constexpr FrameRate k2997{30000, 1001};
constexpr FrameRate k23976{24000, 1001};

TEST(MediaClock, RatesFromTheProgramsDoubles) {
    struct Case {
        double fps;
        std::uint32_t numerator, denominator;
    } cases[] = {{60.0, 60, 1},           {59.94005994, 60000, 1001}, {50.0, 50, 1},  {29.97002997, 30000, 1001},
                 {23.976023976, 24000, 1001}, {25.0, 25, 1},          {25.5, 51, 2},  {0.0, 0, 0},
                 {-50.0, 0, 0}, {1200.0, 0, 0}};
    for (const auto& c : cases) {
        const FrameRate rate = FrameRateFromDouble(c.fps);
        EXPECT_EQ(rate.numerator, c.numerator) << c.fps;
        EXPECT_EQ(rate.denominator, c.denominator) << c.fps;
    }
}

TEST(MediaClock, VideoTimestampsAtFramesTable) {
    struct Case {
        FrameRate rate;
        std::uint64_t frame;
        std::uint32_t timestamp;  // 90 kHz
    } cases[] = {
        {k60, 1, 1500},       {k60, 2, 3000},       {k5994, 1, 1501},   {k5994, 2, 3003},
        {k5994, 3, 4504},     {k50, 1, 1800},       {k2997, 1, 3003},   {k23976, 1, 3753},
        {k23976, 4, 15015},
        // 2^32 ticks of 90 kHz pass every 13.25 hours: the timestamp wraps.
        {k60, 2863311, 4294966500u}, {k60, 2863312, 704}, {k5994, 2860451, 4294967176u}, {k5994, 2860452, 1382},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RtpTimestampOfFrame(c.frame, c.rate, 90000), c.timestamp)
            << c.rate.numerator << "/" << c.rate.denominator << " frame " << c.frame;
    }
}

TEST(MediaClock, StepsAreExactFarFromTheEpoch) {
    // Around 2027 on the PTP timescale: steps of exactly 1500 at 60 Hz, and
    // the 1501/1502 alternation at 59.94 Hz (3003 every two frames).
    const std::int64_t now = 1'800'000'000LL * 1'000'000'000LL;
    const std::uint64_t f60 = FirstFrameAtOrAfter(now, k60);
    const std::uint64_t f5994 = FirstFrameAtOrAfter(now, k5994);
    for (std::uint64_t i = 0; i < 1000; ++i) {
        EXPECT_EQ(static_cast<std::uint32_t>(RtpTimestampOfFrame(f60 + i + 1, k60, 90000) -
                                             RtpTimestampOfFrame(f60 + i, k60, 90000)),
                  1500u);
        const std::uint32_t pair = RtpTimestampOfFrame(f5994 + 2 * i + 2, k5994, 90000) -
                                   RtpTimestampOfFrame(f5994 + 2 * i, k5994, 90000);
        EXPECT_EQ(pair, 3003u);
        const std::uint32_t step = RtpTimestampOfFrame(f5994 + i + 1, k5994, 90000) -
                                   RtpTimestampOfFrame(f5994 + i, k5994, 90000);
        EXPECT_TRUE(step == 1501 || step == 1502) << step;
    }
}

TEST(MediaClock, FirstFrameAtOrAfterAnInstant) {
    for (const FrameRate rate : {k60, k5994, k50, k23976}) {
        for (std::int64_t ns : {1LL, 16'666'666LL, 16'666'667LL, 1'800'000'000'123'456'789LL}) {
            const std::uint64_t frame = FirstFrameAtOrAfter(ns, rate);
            EXPECT_GE(FrameStartNs(frame, rate), ns);
            ASSERT_GT(frame, 0u);
            EXPECT_LT(FrameStartNs(frame - 1, rate), ns);
        }
        EXPECT_EQ(FirstFrameAtOrAfter(0, rate), 0u);
        EXPECT_EQ(FirstFrameAtOrAfter(FrameStartNs(12345, rate), rate), 12345u);
    }
}

TEST(MediaClock, AudioSamplesFollowTheFrameCadence) {
    // 48 kHz at 59.94 Hz: 800.8 samples a frame, 4004 every five frames.
    const std::uint32_t expected[] = {800, 801, 801, 801, 801};
    for (std::uint64_t f = 0; f < 5; ++f) EXPECT_EQ(SamplesOfFrame(f, k5994, 48000), expected[f]);
    EXPECT_EQ(SamplesOfFrame(123456789, k50, 48000), 960u);
    EXPECT_EQ(SamplesOfFrame(7, k60, 48000), 800u);
    EXPECT_EQ(MediaClockAtFrame(5, k5994, 48000), 4004u);
}

TEST(MediaClock, PtpTimeFromTheKernelsTaiClock) {
    const std::int64_t clock = 1'700'000'000'000'000'000LL;
    EXPECT_EQ(PtpNsFromTaiClock(clock, 0, 37), clock + 37'000'000'000LL);  // kernel offset never set
    EXPECT_EQ(PtpNsFromTaiClock(clock, 37, 37), clock);                   // set by a daemon
    EXPECT_EQ(PtpNsFromTaiClock(clock, 36, 37), clock + 1'000'000'000LL);
}

}  // namespace
}  // namespace kestrum::st2110
