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
        ASSERT_EQ(State().m_delayFrames, kDelay);
        PumpUntilIdle();
        Ticks(kJumpTick);
        output_.Jump(kJumpFrames);
        PumpUntilIdle();
        Ticks(kTicks - kJumpTick);
        output_.Step(kDelay + 1);

        EXPECT_GT(State().m_frameCounter, c.mark + kTicks - kLead) << "the counter went past the mark";
        const std::uint64_t skipped = kJumpFrames - kDelay + 1;
        EXPECT_EQ(State().m_dropCount, static_cast<std::int32_t>(skipped));
        EXPECT_EQ(State().m_warningCount, 0);
        EXPECT_EQ(UnplayedBetween(), skipped + output_.Stats().framesDiscarded);
        ExpectSignalFollowsCounter(c.label);

        // The mark itself was played, with the edge and message it implies.
        const auto played = output_.PlayedFrames();
        const auto atMark = std::find_if(played.begin(), played.end(),
                                         [&](const vo::PlayedFrame& f) { return CounterAt(f.position) == c.mark; });
        EXPECT_NE(atMark, played.end()) << "no frame with counter " << c.mark << " was played";
        std::uint64_t packets = 0;
        for (const auto& packet : output_.Packets()) packets += CounterAt(packet.position) > c.mark ? 1 : 0;
        EXPECT_GE(packets, State().m_progressive ? 1u : 3u) << "packets keep coming after the mark";

        CloseDialog();
    }
}

// About 20 s of real time at 59.94 frames a second: the output's clock keeps
// the rate, every frame is played or counted as dropped, and every played
// frame carries the counter of its own position, so the two never drift
// apart. A busy machine may make the worker drop frames; that is counted,
// not a failure (how few are dropped is the benchmark's business).
TEST_F(LongRunTest, RealClockRunKeepsCounterAndPositionTogether) {
    const int seconds = EnvironmentCount("KESTRUM_RELIABILITY_REAL_SECONDS", 20);
    Watchdog watchdog("real-clock run", seconds + 60.0);
    vo::SetClock(vo::ClockKind::kReal);
    const vo::OutputEntry entry = PresetEntry("720p59.94");
    OpenDialog({entry});
    State().m_delayCombo.SetCurSel(4);  // 250 ms, 15 frames: room for a busy machine
    const std::int64_t startNs = MonotonicNowNs();
    ASSERT_EQ(dialog_->StartPlayout(), 0);
    output_ = vo::LatestOutput();
    const auto delay = static_cast<std::uint64_t>(State().m_delayFrames);  // not written by the worker
    const std::uint64_t firstPosition = output_.Position();
    const std::int64_t firstNs = MonotonicNowNs();
    for (int i = 0; i < seconds; ++i) {
        Sleep(1000);
        watchdog.Progressed();
    }
    const std::int64_t lastBeforeNs = MonotonicNowNs();
    const std::uint64_t lastPosition = output_.Position();
    const std::int64_t lastNs = MonotonicNowNs();
    dialog_->StopPlayout();

    // The clock never runs ahead of the time that passed, nor falls behind
    // it by more than a thread late on a busy machine (a tenth of a second).
    const double rate = entry.video.frameRate;
    const double advanced = static_cast<double>(lastPosition - firstPosition);
    EXPECT_LE(advanced, static_cast<double>(lastNs - startNs) * 1e-9 * rate + 1.0) << "the output's clock ran ahead";
    EXPECT_GE(advanced, static_cast<double>(lastBeforeNs - firstNs) * 1e-9 * rate - 0.1 * rate)
        << "the output's clock fell behind";

    // The first frame, with counter 0, lies the delay ahead of where the
    // output stood when the playout started.
    offset_ = Offset();
    const auto framesDuringStart = static_cast<std::uint64_t>(static_cast<double>(firstNs - startNs) * 1e-9 * rate) + 2;
    EXPECT_LE(offset_, firstPosition + delay);
    EXPECT_GE(offset_ + framesDuringStart, firstPosition + delay);

    // Every frame the worker counted was committed or dropped, and every
    // position from the first frame to the last one played was played or
    // dropped (a late frame is dropped by the worker and so counted).
    const vo::Statistics stats = output_.Stats();
    const auto played = output_.PlayedFrames();
    const auto dropped = static_cast<std::uint64_t>(State().m_dropCount);
    ASSERT_FALSE(played.empty());
    EXPECT_GE(played.front().position, offset_);
    EXPECT_EQ(static_cast<std::uint64_t>(State().m_frameCounter), State().m_nextFrame - offset_);
    EXPECT_EQ(stats.framesCommitted + dropped, static_cast<std::uint64_t>(State().m_frameCounter))
        << "every counted frame was committed or dropped";
    EXPECT_LE(played.back().position - offset_ + 1, stats.framesPlayed + dropped + stats.framesDiscarded)
        << "positions between the first frame and the last played went neither played nor counted";
    // Most of the time that passed was filled, on any machine.
    EXPECT_GE(static_cast<double>(stats.framesPlayed + dropped), advanced - static_cast<double>(delay) - 2.0);
    ExpectSignalFollowsCounter("real clock");
}

}  // namespace
}  // namespace kestrum::testing
