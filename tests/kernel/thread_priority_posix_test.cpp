// The playout priority a thread asks for, against what the kernel then
// reports.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "platform/kernel/thread.h"

namespace {

// How the kernel schedules the calling thread.
struct Scheduling {
    // No real policy or priority is -1, so a reading that failed cannot pass for an ordinary
    // thread, whose real-time priority is 0.
    int policy = -1;
    int realtimePriority = -1;
    int nice = 0;
};
Scheduling SchedulingOfThisThread() {
    Scheduling scheduling;
    scheduling.policy = sched_getscheduler(0);
    sched_param parameters{};
    if (sched_getparam(0, &parameters) == 0) scheduling.realtimePriority = parameters.sched_priority;
    // Linux keeps a nice value for each thread, and PRIO_PROCESS with a thread id reads that
    // thread's own. The process id would give the main thread's value instead.
    scheduling.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return scheduling;
}

class PlayoutPriorityTest : public ::testing::Test {
protected:
    // The refusal is set through a free function rather than on an object, so without this the
    // last case's setting would carry over into the next test.
    void TearDown() override { RefusePlayoutPriorityForTesting(PriorityRefusal::kNone); }
};

// Whatever the machine permits, the grant says what the thread really got,
// only that thread changed, and a refusal falls back instead of failing.
TEST_F(PlayoutPriorityTest, GrantMatchesTheKernelAndOnlyTheCallerIsRaised) {
    // Asked of the kernel rather than written down: where the top is 99, asking for 1000 must be
    // granted as 99.
    const int highest = sched_get_priority_max(SCHED_FIFO);
    struct Case {
        const char* label;
        PriorityRefusal refusal;
        int asked;
        // Rows with 0 are not meant to be compared, since the checks after the switch rule the
        // real-time class out for them.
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
        // The raise applies to the thread that calls it, so each case gets a fresh one. No case
        // starts from an earlier grant, and the test's own thread stays a baseline.
        std::thread raised([&] {
            before = SchedulingOfThisThread();
            grant = RaiseCallingThreadForPlayout(c.asked);
            after = SchedulingOfThisThread();
        });
        // The lambda writes grant, before and after by reference without a lock; they may be read
        // only once the join has returned.
        raised.join();

        EXPECT_FALSE(grant.description.empty());
        // The branch follows the grant, not the row, because the account's rights decide how far a
        // raise gets. Asking for 10 with nothing refused may end in any of the three classes.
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
            // A lower nice value means a higher priority: going from 0 to -5 counts as raised, and
            // level must then be -5. In the real-time class level holds the SCHED_FIFO priority
            // instead.
            EXPECT_LT(after.nice, before.nice);
            break;
        case ThreadPriorityClass::kNormal:
            EXPECT_EQ(after.policy, before.policy);
            EXPECT_EQ(after.nice, before.nice);
            break;
        }
        // The switch alone would accept a raise nobody asked for: with 0 asked, a kRaised grant
        // whose nice value really fell passes every check there.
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

TEST(FineTimerResolutionTest, NothingToAskForHere) {
    const FineTimerResolution fine;
    EXPECT_FALSE(fine.Raised());
}

}  // namespace
