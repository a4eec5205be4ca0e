// WorkerThread: start, join, refusals and the failure switch; the playout
// priority a thread asks for, against what the kernel then reports.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/thread.h"

namespace {

using namespace std::chrono_literals;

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
    Gate gate;
    std::atomic<int> secondRuns{0};
    WorkerThread worker;
    ASSERT_EQ(worker.Start(WaitAtGate, &gate), 0);
    EXPECT_NE(worker.Start(CountUp, &secondRuns), 0);
    EXPECT_TRUE(worker.HoldsThread());
    gate.open = true;
    worker.Join();
    EXPECT_EQ(gate.runs, 1);
    EXPECT_EQ(secondRuns, 0);
}

TEST_F(WorkerThreadTest, DestructorJoins) {
    Gate gate;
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

    EXPECT_NE(worker.Start(nullptr, &runs), 0);
    EXPECT_FALSE(worker.HoldsThread());

    ASSERT_EQ(worker.Start(CountUp, &runs), 0);
    worker.Join();
    EXPECT_EQ(runs, 1);
}

#if defined(__linux__)

// How the kernel schedules the calling thread.
struct Scheduling {
    int policy = -1;
    int realtimePriority = -1;
    int nice = 0;
};
Scheduling SchedulingOfThisThread() {
    Scheduling scheduling;
    scheduling.policy = sched_getscheduler(0);
    sched_param parameters{};
    if (sched_getparam(0, &parameters) == 0) scheduling.realtimePriority = parameters.sched_priority;
    scheduling.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return scheduling;
}

class PlayoutPriorityTest : public ::testing::Test {
protected:
    void TearDown() override { RefusePlayoutPriorityForTesting(PriorityRefusal::kNone); }
};

// Whatever the machine permits, the grant says what the thread really got,
// only that thread changed, and a refusal falls back instead of failing.
TEST_F(PlayoutPriorityTest, GrantMatchesTheKernelAndOnlyTheCallerIsRaised) {
    const int highest = sched_get_priority_max(SCHED_FIFO);
    struct Case {
        const char* label;
        PriorityRefusal refusal;
        int asked;
        int expectedRealtimePriority;  // when the real-time class is granted
    } const cases[] = {
        {"modest priority", PriorityRefusal::kNone, 10, 10},
        {"above the range: the highest", PriorityRefusal::kNone, 1000, highest},
        {"no raise asked", PriorityRefusal::kNone, 0, 0},
        {"real time refused", PriorityRefusal::kRealTime, 10, 0},
        {"every raise refused", PriorityRefusal::kEverything, 10, 0},
    };
    const Scheduling callerBefore = SchedulingOfThisThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RefusePlayoutPriorityForTesting(c.refusal);
        ThreadPriorityGrant grant;
        Scheduling before;
        Scheduling after;
        std::thread raised([&] {
            before = SchedulingOfThisThread();
            grant = RaiseCallingThreadForPlayout(c.asked);
            after = SchedulingOfThisThread();
        });
        raised.join();

        EXPECT_FALSE(grant.description.empty());
        switch (grant.priorityClass) {
        case ThreadPriorityClass::kRealTime:
            EXPECT_EQ(c.refusal, PriorityRefusal::kNone);
            EXPECT_EQ(after.policy, SCHED_FIFO);
            EXPECT_EQ(after.realtimePriority, c.expectedRealtimePriority);
            EXPECT_EQ(grant.level, c.expectedRealtimePriority);
            break;
        case ThreadPriorityClass::kRaised:
            EXPECT_NE(c.refusal, PriorityRefusal::kEverything);
            EXPECT_EQ(after.policy, before.policy);
            EXPECT_EQ(after.nice, grant.level);
            EXPECT_LT(after.nice, before.nice);
            break;
        case ThreadPriorityClass::kNormal:
            EXPECT_EQ(after.policy, before.policy);
            EXPECT_EQ(after.nice, before.nice);
            break;
        }
        if (c.asked <= 0 || c.refusal == PriorityRefusal::kEverything) {
            EXPECT_EQ(grant.priorityClass, ThreadPriorityClass::kNormal);
        }
        if (c.refusal == PriorityRefusal::kRealTime) {
            EXPECT_NE(grant.priorityClass, ThreadPriorityClass::kRealTime);
        }

        const Scheduling caller = SchedulingOfThisThread();
        EXPECT_EQ(caller.policy, callerBefore.policy) << "the asking thread alone is raised";
        EXPECT_EQ(caller.nice, callerBefore.nice) << "the asking thread alone is raised";
    }
}

#endif  // __linux__

}  // namespace
