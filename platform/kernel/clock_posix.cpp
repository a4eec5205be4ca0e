// UTC and monotonic clocks from the kernel's clocks. CLOCK_REALTIME counts
// seconds since 1970 in UTC, so the local time zone never enters.
#include <time.h>

#include "platform/kernel/clock.h"

std::uint64_t SystemUtcTicks() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 10'000'000ull + static_cast<std::uint64_t>(now.tv_nsec) / 100u +
           kUnixEpochTicks;
}

std::int64_t MonotonicNowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
