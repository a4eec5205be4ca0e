#include "outputs/virtual/clock/frame_period.h"

namespace kestrum::virtual_output {

double ClockFrameRate(double reportedFrameRate) {
    const bool keepable = reportedFrameRate >= kMinClockFrameRate && reportedFrameRate <= kMaxClockFrameRate;
    return keepable ? reportedFrameRate : kFallbackFrameRate;
}

double FramePeriodNs(double reportedFrameRate) { return 1e9 / ClockFrameRate(reportedFrameRate); }

}  // namespace kestrum::virtual_output
