#include "fuzz/pump_checks.h"

#include <limits>

#include "fuzz/fuzz_check.h"
#include "playout/rules.h"

namespace kestrum::fuzz {

using playout::DecideFrame;
using playout::FrameTiming;

void CheckPumpDecision(std::uint64_t nextFrame, std::uint64_t position, std::int32_t delayFrames) {
    const auto decision = DecideFrame(nextFrame, position, delayFrames);
    // Positions are free-running 64-bit counters: sums wrap.
    const std::uint64_t latestAllowed = position + static_cast<std::uint64_t>(std::int64_t{delayFrames});

    if (nextFrame > latestAllowed) {
        FUZZ_CHECK(decision.timing == FrameTiming::TooEarly);
    } else if (nextFrame < position + 1) {
        FUZZ_CHECK(decision.timing == FrameTiming::Late);
        // Skipping lands two frames past the output's position; at least two
        // frames are given up unless that landing wraps past the end of the
        // 64-bit range.
        FUZZ_CHECK(nextFrame + decision.skippedFrames == position + 2);
        if (position + 2 > position) FUZZ_CHECK(decision.skippedFrames >= 2);
    } else if (nextFrame - position <= 2) {
        FUZZ_CHECK(decision.timing == FrameTiming::Close);
    } else {
        FUZZ_CHECK(decision.timing == FrameTiming::Ahead);
    }
    if (decision.timing != FrameTiming::Late) FUZZ_CHECK(decision.skippedFrames == 0);

    // Away from the end of the 64-bit range, the frame a skip lands on is sent
    // at once, with a warning: it is two frames ahead, within any delay.
    constexpr std::uint64_t kFarFromWrap = std::numeric_limits<std::uint64_t>::max() / 2;
    if (decision.timing == FrameTiming::Late && position < kFarFromWrap && delayFrames >= 2) {
        const auto next = DecideFrame(nextFrame + decision.skippedFrames, position, delayFrames);
        FUZZ_CHECK(next.timing == FrameTiming::Close);
    }
}

}  // namespace kestrum::fuzz
