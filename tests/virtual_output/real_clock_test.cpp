// The real frame clock: its rate over a few seconds, its event, pausing, and
// an output fed from another thread while the clock runs. These run on a
// machine that may be busy: every reading of the position is bracketed by
// two readings of the time, and the checks hold however late this thread is.
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"
#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

using Clock = std::chrono::steady_clock;

// The output's position, and the span of time in which it was read.
struct TimedPosition {
    Clock::time_point before;
    std::uint64_t position;
    Clock::time_point after;
};

TimedPosition ReadPosition(const OpenedForTest& opened) {
    const Clock::time_point before = Clock::now();
    const std::uint64_t position = opened.control.Position();
    return {before, position, Clock::now()};
}

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// The frames a clock at `rate` must have advanced between two readings: at
// most the longest span between them, give or take the frame in progress at
// either end, and at least the shortest. The clock's thread may itself run
// late on a busy machine, so what it owed by the second reading must arrive
// within a second: late is allowed, lost frames (drift) are not.
void ExpectAdvancedAtRate(const OpenedForTest& opened, const TimedPosition& first, const TimedPosition& last,
                          double rate) {
    const double advanced = static_cast<double>(last.position - first.position);
    EXPECT_LE(advanced, Seconds(last.after - first.before) * rate + 1.0) << "the clock ran ahead";
    const double owed = Seconds(last.before - first.after) * rate - 1.0;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(1);
    while (static_cast<double>(opened.control.Position() - first.position) < owed && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(static_cast<double>(opened.control.Position() - first.position), owed) << "the clock fell behind";
}

class RealClockTest : public VirtualOutputTest {
protected:
    void SetUp() override {
        VirtualOutputTest::SetUp();
        SetClock(ClockKind::kReal);
    }

    static UniqueHandle OpenEvent(const OpenedForTest& opened) {
        return UniqueHandle(OpenEventW(SYNCHRONIZE, false, opened.control.FrameEventName().c_str()));
    }
};

TEST_F(RealClockTest, ThePositionKeepsTheFrameRateWithoutDrift) {
    OutputEntry entry = SmallProgressive();
    entry.video.frameRate = 60000.0 / 1001.0;
    OpenedForTest opened = Open(entry);
    UniqueHandle event = OpenEvent(opened);
    ASSERT_TRUE(event);

    ASSERT_EQ(WaitForSingleObject(event.Get(), 1000), WAIT_OBJECT_0);
    const TimedPosition start = ReadPosition(opened);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(WaitForSingleObject(event.Get(), 1000), WAIT_OBJECT_0);
    const TimedPosition end = ReadPosition(opened);
    ExpectAdvancedAtRate(opened, start, end, entry.video.frameRate);
}

TEST_F(RealClockTest, TheEventIsSignalledOncePerFrame) {
    OpenedForTest opened = Open(SmallProgressive());  // 50 frames a second
    UniqueHandle event = OpenEvent(opened);
    ASSERT_TRUE(event);
    ASSERT_EQ(WaitForSingleObject(event.Get(), 1000), WAIT_OBJECT_0);
    const TimedPosition first = ReadPosition(opened);
    int signals = 0;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(1000);
    while (Clock::now() < end)
        if (WaitForSingleObject(event.Get(), 100) == WAIT_OBJECT_0) ++signals;
    const TimedPosition last = ReadPosition(opened);
    ExpectAdvancedAtRate(opened, first, last, 50.0);
    // Never more than one signal a frame. The event resets when its waiter
    // wakes, so a waiter that is late by a whole frame sees two ticks as one:
    // on a busy machine some are merged, but a clock that signals every
    // other frame (or never) still fails.
    const auto advanced = static_cast<int>(last.position - first.position);
    EXPECT_LE(signals, advanced + 1);
    EXPECT_GE(signals, advanced / 2);
}

// Tick k (the clock at start position + k) is due a whole k periods after
// the clock started, which is after the test read the time just before
// opening the output: never earlier, while a busy machine may make it late.
// A clock one period early ticks as it starts, well within a period of the
// time read.
TEST_F(RealClockTest, TickKComesNoEarlierThanKPeriodsAfterTheStart) {
    constexpr std::uint64_t kStartPosition = 1000;
    constexpr std::size_t kTicksWanted = 8;
    for (const double rate : {60000.0 / 1001.0, 25.0}) {
        SCOPED_TRACE(rate);
        Settings settings = CurrentSettings();
        settings.startPosition = kStartPosition;
        SetSettings(settings);
        OutputEntry entry = SmallProgressive();
        entry.video.frameRate = entry.audio.frameRate = rate;
        const double periodNs = 1e9 / rate;
        const std::int64_t openedAfterNs = MonotonicNowNs();
        OpenedForTest opened = Open(entry);
        ASSERT_TRUE(opened.video);
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
        while (opened.control.Ticks().size() < kTicksWanted && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<TickRecord> ticks = opened.control.Ticks();
        ASSERT_GE(ticks.size(), kTicksWanted) << "the clock stopped ticking";
        for (const TickRecord& tick : ticks) {
            const std::uint64_t k = tick.position - kStartPosition;
            // The clock rounds its deadlines to the nanosecond.
            const auto dueNs = openedAfterNs + static_cast<std::int64_t>(static_cast<double>(k) * periodNs) - 1;
            EXPECT_GE(tick.signalNs, dueNs) << "tick " << k << " came " << (dueNs - tick.signalNs) / 1000
                                            << " us before its time";
        }
    }
}

TEST_F(RealClockTest, APausedClockHoldsThePositionAndResumesWithoutCatchingUp) {
    OpenedForTest opened = Open(SmallProgressive());
    opened.control.PauseClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const std::uint64_t held = opened.control.Position();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(opened.control.Position(), held);
    const Clock::time_point resumedBefore = Clock::now();
    opened.control.ResumeClock();
    const TimedPosition resumed{resumedBefore, held, Clock::now()};
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // From the resume on, the clock keeps its rate: no burst for the pause.
    ExpectAdvancedAtRate(opened, resumed, ReadPosition(opened), 50.0);
}

TEST_F(RealClockTest, FrameRatesTheClockCannotKeepRunItAtTwentyFive) {
    std::vector<OpenedForTest> outputs;
    for (double rate : {0.0, -50.0, std::nan(""), 1e9}) {
        OutputEntry entry = SmallProgressive();
        entry.video.frameRate = entry.audio.frameRate = rate;
        outputs.push_back(Open(entry));
        ASSERT_TRUE(outputs.back().video) << rate;
    }
    std::vector<TimedPosition> first;
    for (const auto& opened : outputs) first.push_back(ReadPosition(opened));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectAdvancedAtRate(outputs[i], first[i], ReadPosition(outputs[i]), 25.0);
    }
}

TEST_F(RealClockTest, AnOutputFedFromAnotherThreadPlaysACleanSignal) {
    OutputEntry entry = SmallInterlaced();
    entry.video.frameRate = entry.audio.frameRate = 50.0;
    OpenedForTest opened = Open(entry);
    ASSERT_TRUE(opened.vbi);
    UniqueHandle event = OpenEvent(opened);

    {
        // The worker uses the references this thread obtained, as the program does.
        FeedingThread worker(opened.video.Get(), opened.vbi.Get(), entry, event.Get());
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            (void)opened.control.Stats();  // read while the clock ticks and the worker fills
        }
    }

    const Statistics stats = opened.control.Stats();
    EXPECT_GT(stats.framesPlayed, 10u);  // of 75 in 1.5 s; a busy machine skips some
    EXPECT_EQ(stats.rejectedPuts, 0u);
    EXPECT_EQ(stats.pictureFaults, 0u);
    EXPECT_EQ(stats.wipeJumps, 0u);
    EXPECT_EQ(stats.toneBreaks, 0u);
    EXPECT_EQ(stats.packets, stats.packetsValid);
}

}  // namespace
}  // namespace kestrum::virtual_output::test
