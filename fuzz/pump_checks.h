// The frame pump's decision for a next frame and an output position.
#pragma once

#include <cstdint>

namespace kestrum::fuzz {

void CheckPumpDecision(std::uint64_t nextFrame, std::uint64_t position, std::int32_t delayFrames);

}  // namespace kestrum::fuzz
