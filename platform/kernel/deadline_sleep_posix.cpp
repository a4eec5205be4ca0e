// Deadlines on the kernel's clocks: clock_nanosleep with an absolute time,
// so a sleep interrupted and resumed still ends at the deadline.
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include "platform/kernel/deadline_sleep.h"

namespace kestrum::kernel {
namespace {

clockid_t ClockId(DeadlineClock clock) { return clock == DeadlineClock::kTai ? CLOCK_TAI : CLOCK_MONOTONIC; }

}  // namespace

std::int64_t DeadlineClockNowNs(DeadlineClock clock) {
    timespec now{};
    clock_gettime(ClockId(clock), &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t SleepUntilDeadline(DeadlineClock clock, std::int64_t deadlineNs) {
    const std::int64_t untilNs = deadlineNs + TakeDeadlineSleepDelay();
    if (untilNs > 0) {
        const timespec at{static_cast<time_t>(untilNs / 1'000'000'000), static_cast<long>(untilNs % 1'000'000'000)};
        clock_nanosleep(ClockId(clock), TIMER_ABSTIME, &at, nullptr);
    }
    return DeadlineClockNowNs(clock) - deadlineNs;
}

std::int64_t SpinUntilDeadline(DeadlineClock clock, std::int64_t deadlineNs) {
    std::int64_t now = DeadlineClockNowNs(clock);
    while (now < deadlineNs) now = DeadlineClockNowNs(clock);
    return now - deadlineNs;
}

void AskForPreciseWakeups() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

}  // namespace kestrum::kernel
