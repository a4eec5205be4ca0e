// Long playouts: on the stepped clock, the frame counter carried across its
// 32-bit limits and far beyond as if the playout had run for years; on the
// real clock, a run long enough to show drift between the counter, the
// output's position and the time that passed.
#include <algorithm>

#include "platform/kernel/clock.h"
#include "reliability_fixture.h"

namespace kestrum::testing {
namespace {

using LongRunTest = ReliabilityTest;

TEST_F(LongRunTest, SignalCarriesOnAcrossTheCounterLimits) {
    constexpr std::int64_t k2To31 = std::int64_t{1} << 31;
    constexpr std::int64_t k2To32 = std::int64_t{1} << 32;
    constexpr std::int64_t k2To40 = std::int64_t{1} << 40;
    // The message number wraps from 255 to 0 every 256 packets.
    constexpr std::int64_t kProgressiveWrap = 256000 * std::int64_t{16778};  // just past 2^32
    constexpr std::int64_t kInterlacedWrap = 128000 * std::int64_t{33555};   // just past 2^32
    constexpr int kTicks = 4000;
    constexpr int kLead = 1500;     // ticks before the counter reaches the row's mark
    constexpr int kJumpTick = 3000;  // then the clock jumps, and the frames in between are dropped
    constexpr std::uint64_t kJumpFrames = 250;
    constexpr std::int32_t kDelay = 6;

    struct Case {
        const char* label;
        const char* preset;
        int delayIndex;  // 6 frames ahead for both presets
        std::int64_t mark;
        std::uint64_t position;
    } const cases[] = {
        {"progressive across 2^31", "720p59.94", 1, k2To31, 1000000},
        {"interlaced across 2^31", "1080i50", 4, k2To31, 1000000},
        // The output's position crosses 2^32 together with the counter.
        {"progressive across 2^32", "720p59.94", 1, k2To32, std::uint64_t{1} << 32},
        {"interlaced across 2^32", "1080i50", 4, k2To32, std::uint64_t{1} << 32},
        {"progressive across 2^40", "720p59.94", 1, k2To40, 1000000},
        {"interlaced across 2^40", "1080i50", 4, k2To40, 1000000},
        {"progressive message number wrapping past 2^32", "720p59.94", 1, kProgressiveWrap, 1000000},
        {"interlaced message number wrapping past 2^32", "1080i50", 4, kInterlacedWrap, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The counter starts kLead frames before the mark and the output
        // kLead + D frames before the row's position, so the frame with the
        // mark is the one played at that position.
        BeginStepped({ShortPicture(c.preset)}, c.delayIndex, c.position - kLead - kDelay, c.mark - kLead);
        ASSERT_EQ(dialog_->m_delayFrames, kDelay);
        PumpUntilIdle();
        Ticks(kJumpTick);
        output_.Jump(kJumpFrames);
        PumpUntilIdle();
        Ticks(kTicks - kJumpTick);
        output_.Step(kDelay + 1);

        EXPECT_GT(dialog_->m_frameCounter, c.mark + kTicks - kLead) << "the counter went past the mark";
        const std::uint64_t skipped = kJumpFrames - kDelay + 1;
        EXPECT_EQ(dialog_->m_dropCount, static_cast<std::int32_t>(skipped));
        EXPECT_EQ(dialog_->m_warningCount, 0);
        EXPECT_EQ(UnplayedBetween(), skipped + output_.Stats().framesDiscarded);
        ExpectSignalFollowsCounter(c.label);

        // The mark itself was played, with the edge and message it implies.
        const auto played = output_.PlayedFrames();
        const auto atMark = std::find_if(played.begin(), played.end(),
                                         [&](const vo::PlayedFrame& f) { return CounterAt(f.position) == c.mark; });
        EXPECT_NE(atMark, played.end()) << "no frame with counter " << c.mark << " was played";
        std::uint64_t packets = 0;
        for (const auto& packet : output_.Packets()) packets += CounterAt(packet.position) > c.mark ? 1 : 0;
        EXPECT_GE(packets, dialog_->m_progressive ? 1u : 3u) << "packets keep coming after the mark";

        CloseDialog();
    }
}

// About 20 s of real time at 59.94 frames a second: the output's clock keeps
// the rate, the playout keeps pace with it, and every played frame carries
// the counter of its own position, so the two never drift apart.
TEST_F(LongRunTest, RealClockRunKeepsCounterAndPositionTogether) {
    const int seconds = EnvironmentCount("KESTRUM_RELIABILITY_REAL_SECONDS", 20);
    Watchdog watchdog("real-clock run", seconds + 60.0);
    vo::SetClock(vo::ClockKind::kReal);
    const vo::OutputEntry entry = PresetEntry("720p59.94");
    OpenDialog({entry});
    dialog_->m_delayCombo.SetCurSel(4);  // 250 ms, 15 frames: room for a busy machine
    ASSERT_EQ(dialog_->StartPlayout(), 0);
    output_ = vo::LatestOutput();
    const std::int32_t delay = dialog_->m_delayFrames;  // not written by the worker
    const std::uint64_t firstPosition = output_.Position();
    const std::int64_t firstNs = MonotonicNowNs();
    for (int i = 0; i < seconds; ++i) Sleep(1000);
    const std::uint64_t lastPosition = output_.Position();
    const std::int64_t lastNs = MonotonicNowNs();
    dialog_->StopPlayout();

    const double rate = entry.video.frameRate;
    const double elapsedFrames = static_cast<double>(lastNs - firstNs) * 1e-9 * rate;
    EXPECT_NEAR(static_cast<double>(lastPosition - firstPosition), elapsedFrames, 2.0)
        << "the output's clock kept the rate";

    // The first frame, with counter 0, lies the delay ahead of where the
    // output stood at the start; every frame since is played or dropped.
    offset_ = Offset();
    EXPECT_GE(offset_, firstPosition - 2 + static_cast<std::uint64_t>(delay));
    EXPECT_LE(offset_, firstPosition + static_cast<std::uint64_t>(delay));
    const vo::Statistics stats = output_.Stats();
    const auto played = output_.PlayedFrames();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front().position, offset_);
    EXPECT_EQ(dialog_->m_dropCount, 0);
    EXPECT_NEAR(static_cast<double>(stats.framesPlayed + static_cast<std::uint64_t>(dialog_->m_dropCount)),
                static_cast<double>(lastPosition - offset_ + 1), 2.0)
        << "played frames against the time that passed";
    // At the stop the playout was the delay ahead, no more and no less.
    EXPECT_LE(dialog_->m_nextFrame, lastPosition + static_cast<std::uint64_t>(delay) + 2);
    EXPECT_GE(dialog_->m_nextFrame, lastPosition + 1);
    EXPECT_EQ(static_cast<std::uint64_t>(dialog_->m_frameCounter), dialog_->m_nextFrame - offset_);
    EXPECT_EQ(stats.framesCommitted + static_cast<std::uint64_t>(dialog_->m_dropCount),
              static_cast<std::uint64_t>(dialog_->m_frameCounter))
        << "every counted frame was committed or dropped";
    ExpectSignalFollowsCounter("real clock");
}

}  // namespace
}  // namespace kestrum::testing
