// The rules of the playout priority raise, apart from what the machine
// grants: the real-time clamp, the nice floor RLIMIT_NICE leaves, and what
// counts as a raise.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/kernel/thread_priority_choice.h"

namespace {

TEST(ThreadPriorityChoiceTest, RealtimePriorityIsKeptWithinThePolicysRange) {
    struct Case {
        int asked, lowest, highest, expected;
    } const cases[] = {
        {10, 1, 99, 10},     // inside: as asked
        {1, 1, 99, 1},       // the edges are inside
        {99, 1, 99, 99},
        {100, 1, 99, 99},    // above: the highest
        {1000, 1, 99, 99},
        {0, 1, 99, 1},       // below: the lowest
        {-5, 1, 99, 1},
        {50, 1, 32, 32},     // a narrower range than Linux's
        {10, 5, 5, 5},       // a range of one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampRealtimePriority(c.asked, c.lowest, c.highest), c.expected)
            << "asked " << c.asked << " in " << c.lowest << ".." << c.highest;
    }
}

TEST(ThreadPriorityChoiceTest, NiceFloorIsTwentyMinusTheLimit) {
    struct Case {
        std::uint64_t limit;
        int expected;
    } const cases[] = {
        {0, 20},   // no raise at all
        {1, 19},
        {20, 0},
        {21, -1},  // the first limit that allows a raise from 0
        {30, -10},
        {39, -19},
        {40, -20},
        {41, -20},  // beyond the range: the strongest
        {std::numeric_limits<std::uint64_t>::max(), -20},  // RLIM_INFINITY
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NiceFloorForLimit(c.limit), c.expected) << "RLIMIT_NICE " << c.limit;
    }
}

TEST(ThreadPriorityChoiceTest, OnlyALowerNiceValueIsARaise) {
    struct Case {
        int candidate, current;
        bool raise;
    } const cases[] = {
        {-20, 0, true},
        {-1, 0, true},
        {0, 0, false},  // the same value changes nothing
        {1, 0, false},  // weaker
        {-5, -5, false},
        {-20, -19, true},
        {19, 19, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNiceRaise(c.candidate, c.current), c.raise) << c.candidate << " from " << c.current;
    }
}

}  // namespace
