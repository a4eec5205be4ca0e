// A frame rate as the exact fraction every container and stream of the
// outputs carries (caps, SDP, Y4M headers, time stamps): whole rates over 1,
// the 1000/1001 rates of the 525-line world (23.976, 29.97, 59.94, 119.88,
// given to the hundredth or exactly) over 1001, anything else to the
// thousandth, reduced.
#pragma once

#include <cstdint>

namespace kestrum::outputs {

struct RateFraction {
    std::int64_t numerator = 25;
    std::int64_t denominator = 1;
};

// A rate that is not finite, not positive or beyond a million frames a second
// gives 0/1.
RateFraction FrameRateFraction(double framesPerSecond);

// Whether `framesPerSecond` is one of the 1000/1001 rates, to the hundredth.
bool IsThousandOneRate(double framesPerSecond);

}  // namespace kestrum::outputs
