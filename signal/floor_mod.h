// Floor remainder for counters that drive the signal's cadences.
#pragma once

#include <cstdint>

namespace kestrum::signal {

// value mod divisor in [0, divisor) for divisor > 0, also for negative value.
constexpr std::int64_t FloorMod(std::int64_t value, std::int64_t divisor) {
    const std::int64_t remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

}  // namespace kestrum::signal
