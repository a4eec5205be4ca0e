// Deadlines on Windows: the performance counter, or the precise UTC clock
// for kTai (Windows keeps no TAI clock). Sleeps are whole milliseconds, so
// the last one is spun.
#include "platform/kernel/clock.h"
#include "platform/kernel/deadline_sleep.h"
#include "platform/kernel/win32_shim.h"

namespace kestrum::kernel {

std::int64_t DeadlineClockNowNs(DeadlineClock clock) {
    if (clock == DeadlineClock::kTai)
        return static_cast<std::int64_t>(win32::SystemTimePreciseTicks() - kUnixEpochTicks) * 100;
    return win32::PerformanceCounterNs();
}

std::int64_t SleepUntilDeadline(DeadlineClock clock, std::int64_t deadlineNs) {
    constexpr std::int64_t kNsPerMs = 1'000'000;
    const std::int64_t untilNs = deadlineNs + TakeDeadlineSleepDelay();
    for (std::int64_t left = untilNs - DeadlineClockNowNs(clock); left > 2 * kNsPerMs;
         left = untilNs - DeadlineClockNowNs(clock))
        Sleep(static_cast<std::uint32_t>(left / kNsPerMs - 1));
    return SpinUntilDeadline(clock, untilNs) + (untilNs - deadlineNs);
}

std::int64_t SpinUntilDeadline(DeadlineClock clock, std::int64_t deadlineNs) {
    std::int64_t now = DeadlineClockNowNs(clock);
    while (now < deadlineNs) now = DeadlineClockNowNs(clock);
    return now - deadlineNs;
}

// The timer resolution is FineTimerResolution's (thread.h).
void AskForPreciseWakeups() {}

}  // namespace kestrum::kernel
