// The playout priority and timer resolution on Windows, against what the
// system then reports for the thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/kernel/thread.h"

namespace {

class PlayoutPriorityTest : public ::testing::Test {
protected:
    void TearDown() override { RefusePlayoutPriorityForTesting(PriorityRefusal::kNone); }
};

// The raised thread alone runs time-critical; a refusal leaves it as it was.
TEST_F(PlayoutPriorityTest, GrantMatchesTheSystemAndOnlyTheCallerIsRaised) {
    struct Case {
        const char* label;
        PriorityRefusal refusal;
        int asked;
        ThreadPriorityClass expected;
    } const cases[] = {
        {"raise asked", PriorityRefusal::kNone, 10, ThreadPriorityClass::kRealTime},
        {"no raise asked", PriorityRefusal::kNone, 0, ThreadPriorityClass::kNormal},
        {"real time refused", PriorityRefusal::kRealTime, 10, ThreadPriorityClass::kNormal},
        {"every raise refused", PriorityRefusal::kEverything, 10, ThreadPriorityClass::kNormal},
    };
    const int callerBefore = GetThreadPriority(GetCurrentThread());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RefusePlayoutPriorityForTesting(c.refusal);
        ThreadPriorityGrant grant;
        int before = 0;
        int after = 0;
        std::thread raised([&] {
            before = GetThreadPriority(GetCurrentThread());
            grant = RaiseCallingThreadForPlayout(c.asked);
            after = GetThreadPriority(GetCurrentThread());
        });
        raised.join();

        EXPECT_FALSE(grant.description.empty());
        EXPECT_EQ(grant.priorityClass, c.expected);
        if (c.expected == ThreadPriorityClass::kRealTime) {
            EXPECT_EQ(after, THREAD_PRIORITY_TIME_CRITICAL);
            EXPECT_EQ(grant.level, THREAD_PRIORITY_TIME_CRITICAL);
        } else {
            EXPECT_EQ(after, before);
        }
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), callerBefore) << "the asking thread alone is raised";
    }
}

// Nested holders each ask and each give back; the system counts them.
TEST(FineTimerResolutionTest, AskedForWhileHeld) {
    const FineTimerResolution outer;
    EXPECT_TRUE(outer.Raised());
    {
        const FineTimerResolution inner;
        EXPECT_TRUE(inner.Raised());
    }
    EXPECT_TRUE(outer.Raised());
}

}  // namespace
