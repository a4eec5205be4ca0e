#include "outputs/common/format/frame_rate.h"

#include <cmath>
#include <numeric>

namespace kestrum::outputs {
namespace {

constexpr double kWholeTolerance = 1e-6;
// 29.97 x 1.001 is 29.99997; a rate given to the hundredth is within this of
// its whole rate once scaled.
constexpr double kThousandOneTolerance = 0.005;
constexpr double kLargestRate = 1e6;

bool IsWhole(double rate) { return std::fabs(rate - std::round(rate)) < kWholeTolerance; }

}  // namespace

bool IsThousandOneRate(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0 || IsWhole(framesPerSecond)) return false;
    const double scaled = framesPerSecond * 1.001;
    const double whole = std::round(scaled);
    return whole >= 1.0 && std::fabs(scaled - whole) < kThousandOneTolerance;
}

RateFraction FrameRateFraction(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0 || framesPerSecond > kLargestRate) return {0, 1};
    if (IsWhole(framesPerSecond)) return {std::llround(framesPerSecond), 1};
    if (IsThousandOneRate(framesPerSecond)) return {std::llround(framesPerSecond * 1.001) * 1000, 1001};
    RateFraction fraction{std::llround(framesPerSecond * 1000.0), 1000};
    if (fraction.numerator == 0) return {0, 1};
    const std::int64_t common = std::gcd(fraction.numerator, fraction.denominator);
    fraction.numerator /= common;
    fraction.denominator /= common;
    return fraction;
}

}  // namespace kestrum::outputs
