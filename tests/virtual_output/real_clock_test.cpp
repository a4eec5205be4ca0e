// The real frame clock: its rate over a few seconds, its event, pausing, and
// an output fed from another thread while the clock runs.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/kernel/event.h"
#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

using Clock = std::chrono::steady_clock;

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

    // Read right after a tick, so that both readings sit at the same phase of a period.
    ASSERT_EQ(WaitForSingleObject(event.Get(), 1000), WAIT_OBJECT_0);
    const std::uint64_t startPosition = opened.control.Position();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(WaitForSingleObject(event.Get(), 1000), WAIT_OBJECT_0);
    const std::uint64_t endPosition = opened.control.Position();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    const double expected = seconds * entry.video.frameRate;
    EXPECT_NEAR(static_cast<double>(endPosition - startPosition), expected, 1.0);
}

TEST_F(RealClockTest, TheEventIsSignalledOncePerFrame) {
    OpenedForTest opened = Open(SmallProgressive());  // 50 frames a second
    UniqueHandle event = OpenEvent(opened);
    ASSERT_TRUE(event);
    ASSERT_EQ(WaitForSingleObject(event.Get(), 1000), WAIT_OBJECT_0);
    const std::uint64_t first = opened.control.Position();
    int signals = 0;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(1000);
    while (Clock::now() < end)
        if (WaitForSingleObject(event.Get(), 100) == WAIT_OBJECT_0) ++signals;
    const auto advanced = static_cast<int>(opened.control.Position() - first);
    EXPECT_NEAR(signals, advanced, 1);
    EXPECT_NEAR(advanced, 50, 2);
}

TEST_F(RealClockTest, APausedClockHoldsThePositionAndResumesWithoutCatchingUp) {
    OpenedForTest opened = Open(SmallProgressive());
    opened.control.PauseClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const std::uint64_t held = opened.control.Position();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(opened.control.Position(), held);
    opened.control.ResumeClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint64_t advanced = opened.control.Position() - held;
    EXPECT_GE(advanced, 10u);
    EXPECT_LE(advanced, 17u);  // 15 frames in 300 ms; no burst for the pause
}

TEST_F(RealClockTest, FrameRatesTheClockCannotKeepRunItAtTwentyFive) {
    std::vector<OpenedForTest> outputs;
    for (double rate : {0.0, -50.0, std::nan(""), 1e9}) {
        OutputEntry entry = SmallProgressive();
        entry.video.frameRate = entry.audio.frameRate = rate;
        outputs.push_back(Open(entry));
        ASSERT_TRUE(outputs.back().video) << rate;
    }
    std::vector<std::uint64_t> first;
    for (const auto& opened : outputs) first.push_back(opened.control.Position());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    for (std::size_t i = 0; i < outputs.size(); ++i)
        EXPECT_NEAR(static_cast<double>(outputs[i].control.Position() - first[i]), 10.0, 2.0) << i;
}

TEST_F(RealClockTest, AnOutputFedFromAnotherThreadPlaysACleanSignal) {
    OutputEntry entry = SmallInterlaced();
    entry.video.frameRate = entry.audio.frameRate = 50.0;
    OpenedForTest opened = Open(entry);
    ASSERT_TRUE(opened.vbi);
    UniqueHandle event = OpenEvent(opened);

    // The worker uses the references this thread obtained, as the program does.
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
        std::uint64_t position = 0;
        opened.video->GetPosition(&position, nullptr);
        const std::uint64_t base = position + 4;
        std::uint64_t next = base;
        while (!stop.load()) {
            opened.video->GetPosition(&position, nullptr);
            if (next <= position) next = position + 2;  // late: skip on, as a playout does
            if (next > position + 4) {
                WaitForSingleObject(event.Get(), 10);
                continue;
            }
            playout.SendFrame(next, static_cast<std::int64_t>(next - base));
            ++next;
        }
    });
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)opened.control.Stats();  // read while the clock ticks and the worker fills
    }
    stop = true;
    worker.join();

    const Statistics stats = opened.control.Stats();
    EXPECT_GT(stats.framesPlayed, 50u);
    EXPECT_EQ(stats.rejectedPuts, 0u);
    EXPECT_EQ(stats.pictureFaults, 0u);
    EXPECT_EQ(stats.wipeJumps, 0u);
    EXPECT_EQ(stats.toneBreaks, 0u);
    EXPECT_EQ(stats.packets, stats.packetsValid);
}

}  // namespace
}  // namespace kestrum::virtual_output::test
