// ResidentMemory: what it refuses, that its state follows Lock's answer
// whatever the system allows, and that it holds one range at a time.
#include "platform/kernel/memory_lock.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/portable.h"

namespace {

TEST(ResidentMemoryTest, NothingToLockIsRefusedAndHoldsNothing) {
    const auto buffer = std::make_unique<unsigned char[]>(4096);
    struct Row {
        const char* label;
        const void* start;
        std::size_t bytes;
    } const rows[] = {
        {"null start", nullptr, 4096},
        {"no bytes", buffer.get(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ResidentMemory resident;
        EXPECT_NE(resident.Lock(row.start, row.bytes), 0);
        EXPECT_FALSE(resident.Locked());
    }
}

// An ordinary account may be refused; the holder then says so and stays
// empty. Windows grants a range this small within every working set.
TEST(ResidentMemoryTest, LockedFollowsTheAnswerAndResetLetsGo) {
    constexpr std::size_t kBytes = 64 * 1024;
    const auto first = std::make_unique<unsigned char[]>(kBytes);
    const auto second = std::make_unique<unsigned char[]>(kBytes);
    ResidentMemory resident;
    const int answer = resident.Lock(first.get(), kBytes);
    EXPECT_EQ(resident.Locked(), answer == 0);
    if (kestrum::test::OnWindows()) {
        EXPECT_EQ(answer, 0);
    }

    // A second Lock gives up the first range before it takes the next.
    EXPECT_EQ(resident.Locked(), resident.Lock(second.get(), kBytes) == 0);
    resident.Reset();
    EXPECT_FALSE(resident.Locked());
    resident.Reset();  // nothing held: nothing happens
    EXPECT_FALSE(resident.Locked());
}

}  // namespace
