// The real frame clock when its thread is held up: it owes every period that
// passed, ticking through a short hold and jumping over a long one, and stays
// on its absolute deadlines afterwards. The hold is made by the target
// itself, so it is at least as long as asked; a busy machine only makes it
// longer, which the checks allow for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "outputs/virtual/clock/real_clock.h"

namespace kestrum::virtual_output::test {
namespace {

using Clock = std::chrono::steady_clock;

// Counts what the clock asks of it; its first tick holds the clock's thread.
class HoldingTarget final : public TickTarget {
public:
    explicit HoldingTarget(Clock::duration hold) : hold_(hold) {}

    void Tick() override {
        if (ticks_.fetch_add(1) == 0) std::this_thread::sleep_for(hold_);
    }
    void Jump(std::uint64_t frames) override {
        jumps_.fetch_add(1);
        jumpedFrames_.fetch_add(frames);
    }

    // Periods the clock has moved on: one a tick, all of a jump.
    std::uint64_t Advanced() const { return ticks_.load() + jumpedFrames_.load(); }
    std::uint64_t Jumps() const { return jumps_.load(); }
    std::uint64_t JumpedFrames() const { return jumpedFrames_.load(); }

private:
    const Clock::duration hold_;
    std::atomic<std::uint64_t> ticks_{0};
    std::atomic<std::uint64_t> jumps_{0};
    std::atomic<std::uint64_t> jumpedFrames_{0};
};

TEST(RealClockCatchUp, AHeldClockOwesEveryPeriodAndJumpsOnlyOverALongHold) {
    struct Case {
        const char* name;
        std::chrono::milliseconds period;
        std::uint64_t heldPeriods;
        bool jumps;
    };
    // A hold of 20 periods (200 ms) stays under the clock's limit of 100
    // unless the machine stretches it by most of a second; one of 150 is
    // over it in any case.
    const Case cases[] = {
        {"short hold: ticks through", std::chrono::milliseconds(10), 20, false},
        {"long hold: jumps", std::chrono::milliseconds(2), 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto periodNs = static_cast<double>(std::chrono::nanoseconds(c.period).count());
        HoldingTarget target(c.period * c.heldPeriods);
        RealFrameClock clock(periodNs, target);
        const Clock::time_point startedBefore = Clock::now();
        ASSERT_TRUE(clock.Start());
        const Clock::time_point startedAfter = Clock::now();

        // Past the hold and a few periods more, the clock owes every period
        // since it started: late is allowed for a second, lost periods not.
        std::this_thread::sleep_for(c.period * (c.heldPeriods + 5));
        const auto owed = static_cast<std::uint64_t>((Clock::now() - startedAfter) / c.period) - 1;
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(1);
        while (target.Advanced() < owed && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        clock.Stop();
        const auto mostDue = static_cast<std::uint64_t>((Clock::now() - startedBefore) / c.period) + 1;

        EXPECT_GE(target.Advanced(), owed) << "the clock lost periods";
        EXPECT_LE(target.Advanced(), mostDue) << "the clock ran ahead";
        if (c.jumps) {
            EXPECT_GE(target.Jumps(), 1u);
            EXPECT_GE(target.JumpedFrames(), c.heldPeriods);
        } else {
            EXPECT_EQ(target.Jumps(), 0u);
        }
    }
}

}  // namespace
}  // namespace kestrum::virtual_output::test
