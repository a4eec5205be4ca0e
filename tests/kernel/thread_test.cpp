// WorkerThread: start, join, refusals and the failure switch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/thread.h"

namespace {

using namespace std::chrono_literals;

// Starts small entry functions on a WorkerThread and watches them through atomics that the test
// owns and passes in as the untyped argument. CountUp returns at once and serves where a finished
// run is enough; WaitAtGate keeps its thread alive until the test opens the gate. Run counts are
// read after Join, when the entry can no longer change them.
void CountUp(void* argument) { ++*static_cast<std::atomic<int>*>(argument); }

// Runs until told to stop, so the thread is certainly still held meanwhile.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> runs{0};
};
void WaitAtGate(void* argument) {
    auto* gate = static_cast<Gate*>(argument);
    ++gate->runs;
    while (!gate->open) std::this_thread::sleep_for(1ms);
}

class WorkerThreadTest : public ::testing::Test {
protected:
    // The switch is static and so not tied to one worker; left on, it would make the starts in
    // later tests fail.
    void TearDown() override { WorkerThread::FailStartsForTesting(false); }
};

TEST_F(WorkerThreadTest, RunsEntryAndJoinEmpties) {
    std::atomic<int> runs{0};
    WorkerThread worker;
    EXPECT_FALSE(worker.HoldsThread());
    ASSERT_EQ(worker.Start(CountUp, &runs), 0);
    EXPECT_TRUE(worker.HoldsThread());
    worker.Join();
    EXPECT_FALSE(worker.HoldsThread());
    EXPECT_EQ(runs, 1);
    worker.Join();  // nothing held: returns at once

    ASSERT_EQ(worker.Start(CountUp, &runs), 0);  // usable again after a join
    worker.Join();
    EXPECT_EQ(runs, 2);
}

TEST_F(WorkerThreadTest, StartWhileHoldingFailsAndLeavesTheFirst) {
    // Declared before the worker, so it is destroyed after it: the thread uses the gate until the
    // worker has joined.
    Gate gate;
    std::atomic<int> secondRuns{0};
    WorkerThread worker;
    ASSERT_EQ(worker.Start(WaitAtGate, &gate), 0);
    // The closed gate guarantees that the first thread is still running here. With CountUp as the
    // first entry it might already have ended.
    EXPECT_NE(worker.Start(CountUp, &secondRuns), 0);
    EXPECT_TRUE(worker.HoldsThread());
    gate.open = true;
    worker.Join();
    EXPECT_EQ(gate.runs, 1);
    EXPECT_EQ(secondRuns, 0);
}

TEST_F(WorkerThreadTest, DestructorJoins) {
    Gate gate;
    // The test's own thread will be blocked in the worker's destructor, so another thread has to
    // open the gate.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(30ms);
        gate.open = true;
    });
    {
        WorkerThread worker;
        ASSERT_EQ(worker.Start(WaitAtGate, &gate), 0);
    }
    EXPECT_TRUE(gate.open) << "destructor returned before the thread ended";
    opener.join();
}

TEST_F(WorkerThreadTest, FailedStartsLeaveNothingRunning) {
    std::atomic<int> runs{0};
    WorkerThread worker;
    WorkerThread::FailStartsForTesting(true);
    EXPECT_NE(worker.Start(CountUp, &runs), 0);
    EXPECT_FALSE(worker.HoldsThread());
    WorkerThread::FailStartsForTesting(false);

    // The switch is off again and the argument is valid, so the null entry alone must cause this
    // refusal.
    EXPECT_NE(worker.Start(nullptr, &runs), 0);
    EXPECT_FALSE(worker.HoldsThread());

    ASSERT_EQ(worker.Start(CountUp, &runs), 0);
    worker.Join();
    // One run, from the last start only: neither refused start ran the entry, and the worker
    // stayed usable after both.
    EXPECT_EQ(runs, 1);
}

}  // namespace
