// The period a frame clock keeps for a reported frame rate.
#pragma once

namespace kestrum::virtual_output {

// Frame rates the clock keeps; outside them (or not a number) it runs at
// kFallbackFrameRate, so a malformed record still gives a moving position.
inline constexpr double kMinClockFrameRate = 1.0;
inline constexpr double kMaxClockFrameRate = 1000.0;
inline constexpr double kFallbackFrameRate = 25.0;

double ClockFrameRate(double reportedFrameRate);
double FramePeriodNs(double reportedFrameRate);

}  // namespace kestrum::virtual_output
