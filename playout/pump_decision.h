// The frame pump's one decision: given the next frame to fill and where the
// output is, is that frame too early, late, close or comfortably ahead?
#pragma once

#include <cstdint>

namespace kestrum::playout {

enum class FrameTiming {
    TooEarly,  // more than the delay ahead: nothing to do yet
    Late,      // the output is at or past it: skip to two frames ahead
    Close,     // one or two frames to spare: send, and warn
    Ahead,     // three or more frames to spare: send quietly
};

struct PumpDecision {
    FrameTiming timing;
    // For Late: frames given up, so that the next frame becomes position + 2.
    std::uint64_t skippedFrames;
};

PumpDecision DecideFrame(std::uint64_t nextFrame, std::uint64_t position, std::int32_t delayFrames);

}  // namespace kestrum::playout
