#include "playout/pump_decision.h"

namespace kestrum::playout {

PumpDecision DecideFrame(std::uint64_t nextFrame, std::uint64_t position, std::int32_t delayFrames) {
    // Wrapping 64-bit sum, as the output's position is a free-running counter.
    const std::uint64_t latestAllowed = position + static_cast<std::uint64_t>(static_cast<std::int64_t>(delayFrames));
    if (nextFrame > latestAllowed) return {FrameTiming::TooEarly, 0};
    if (nextFrame < position + 1) return {FrameTiming::Late, position + 2 - nextFrame};
    if (nextFrame - position <= 2) return {FrameTiming::Close, 0};
    return {FrameTiming::Ahead, 0};
}

}  // namespace kestrum::playout
