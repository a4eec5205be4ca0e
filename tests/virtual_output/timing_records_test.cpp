// The times an output records: when each call came and how long it took,
// and when each tick signalled the frame event; on the stepped clock, so
// the order of calls and ticks is the test's own.
#include <atomic>
#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

class TimingRecordsTest : public VirtualOutputTest {
protected:
    void SetUp() override {
        VirtualOutputTest::SetUp();
        opened_ = Open(SmallProgressive());
        ASSERT_TRUE(opened_.video);
        start_ = opened_.control.Position();
    }

    OpenedForTest opened_;
    std::uint64_t start_ = 0;
};

TEST_F(TimingRecordsTest, TicksAreRecordedInOrderWithTheirPositions) {
    EXPECT_TRUE(opened_.control.Ticks().empty());
    opened_.control.Step(3);
    opened_.control.Jump(5);  // one tick, to the position it jumped to
    opened_.control.Step(1);

    const std::vector<TickRecord> ticks = opened_.control.Ticks();
    const std::uint64_t expected[] = {start_ + 1, start_ + 2, start_ + 3, start_ + 8, start_ + 9};
    ASSERT_EQ(ticks.size(), std::size(expected));
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].position, expected[i]) << "tick " << i;
        EXPECT_GT(ticks[i].signalNs, 0) << "tick " << i;
        if (i > 0) {
            EXPECT_GE(ticks[i].signalNs, ticks[i - 1].signalNs) << "tick " << i;
        }
    }
}

TEST_F(TimingRecordsTest, ACallsTimeLiesBetweenTheTicksAroundIt) {
    TestPlayout playout(opened_.video.Get(), opened_.vbi.Get(), opened_.control.Entry());
    std::uint64_t position = 0;
    opened_.control.Step(1);
    opened_.video->GetPosition(&position, nullptr);
    opened_.control.Step(1);
    ASSERT_EQ(playout.SendFrame(start_ + 4, 0), S_OK);
    opened_.control.Step(1);
    VideoFormat format{};
    opened_.video->GetVideoFormat(&format);
    EXPECT_EQ(opened_.video->EndFrame(), E_UNEXPECTED);  // a refused call is timed too
    opened_.control.Step(1);

    const std::vector<TickRecord> ticks = opened_.control.Ticks();
    const std::vector<CallRecord> calls = opened_.control.Calls();
    ASSERT_EQ(ticks.size(), 4u);
    ASSERT_EQ(calls.size(), 1u + 5u + 2u);  // GetPosition, a frame of five calls, two more
    std::int64_t lastNs = 0;
    for (const CallRecord& call : calls) {
        const char* name = OperationName(call.operation);
        // Tick i moved the position to start_ + i + 1.
        ASSERT_GE(call.outputPosition, start_ + 1) << name;
        const std::size_t before = call.outputPosition - start_ - 1;
        ASSERT_LT(before + 1, ticks.size()) << name;
        EXPECT_LE(ticks[before].signalNs, call.timeNs) << name;
        EXPECT_GE(call.durationNs, 0) << name;
        EXPECT_LE(call.timeNs + call.durationNs, ticks[before + 1].signalNs) << name;
        EXPECT_GE(call.timeNs, lastNs) << name << ": the calls are logged in the order they came";
        lastNs = call.timeNs + call.durationNs;
    }
}

TEST_F(TimingRecordsTest, TheTickLogKeepsTheLast65536) {
    struct Row {
        std::uint64_t stepsSoFar;
        std::size_t kept;
    };
    const Row rows[] = {
        {1, 1},
        {1024, 1024},
        {1025, 1025},
        {65536, 65536},
        {65537, 65536},
        {65536 + 1024 + 7, 65536},
    };
    std::uint64_t stepped = 0;
    for (const Row& row : rows) {
        opened_.control.Step(row.stepsSoFar - stepped);
        stepped = row.stepsSoFar;
        const std::vector<TickRecord> ticks = opened_.control.Ticks();
        ASSERT_EQ(ticks.size(), row.kept) << row.stepsSoFar << " steps";
        EXPECT_EQ(ticks.back().position, start_ + row.stepsSoFar) << row.stepsSoFar << " steps";
        EXPECT_EQ(ticks.front().position, start_ + row.stepsSoFar - row.kept + 1) << row.stepsSoFar << " steps";
        bool consecutive = true;
        for (std::size_t i = 1; i < ticks.size(); ++i)
            consecutive = consecutive && ticks[i].position == ticks[i - 1].position + 1;
        EXPECT_TRUE(consecutive) << row.stepsSoFar << " steps";
    }
}

TEST_F(TimingRecordsTest, ClearingTheCallsLeavesTheTicks) {
    std::uint64_t position = 0;
    opened_.control.Step(2);
    opened_.video->GetPosition(&position, nullptr);
    opened_.control.ClearCalls();
    EXPECT_TRUE(opened_.control.Calls().empty());
    EXPECT_EQ(opened_.control.Ticks().size(), 2u);
}

// Readers copy the logs while the real clock ticks and a caller calls: every
// copy is whole and in order, however the chunks were sealed meanwhile.
TEST_F(TimingRecordsTest, LogsReadWhileTheClockTicksAndACallerCallsAreWholeAndInOrder) {
    SetClock(ClockKind::kReal);
    OutputEntry entry = SmallProgressive();
    entry.video.frameRate = entry.audio.frameRate = 1000.0;  // the fastest clock, to seal tick chunks too
    OpenedForTest opened = Open(entry);
    ASSERT_TRUE(opened.video);

    constexpr int kCalls = 5000;  // several chunks of call records
    std::atomic<bool> done{false};
    std::thread caller([&] {
        std::uint64_t position = 0;
        for (int i = 0; i < kCalls; ++i) opened.video->GetPosition(&position, nullptr);
        done = true;
    });
    int copies = 0;
    bool callsInOrder = true;
    bool ticksInOrder = true;
    do {
        const std::vector<CallRecord> calls = opened.control.Calls();
        for (std::size_t i = 1; i < calls.size(); ++i)
            callsInOrder = callsInOrder && calls[i].timeNs >= calls[i - 1].timeNs &&
                           calls[i].outputPosition >= calls[i - 1].outputPosition;
        const std::vector<TickRecord> ticks = opened.control.Ticks();
        for (std::size_t i = 1; i < ticks.size(); ++i)
            ticksInOrder = ticksInOrder && ticks[i].position > ticks[i - 1].position &&
                           ticks[i].signalNs >= ticks[i - 1].signalNs;
        ++copies;
    } while (!done.load());
    caller.join();

    EXPECT_GT(copies, 0);
    EXPECT_TRUE(callsInOrder);
    EXPECT_TRUE(ticksInOrder);
    EXPECT_EQ(opened.control.Calls().size(), static_cast<std::size_t>(kCalls));
}

}  // namespace
}  // namespace kestrum::virtual_output::test
