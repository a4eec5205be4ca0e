// UTC and monotonic clocks from the kernel's clocks. CLOCK_REALTIME counts
// seconds since 1970 in UTC, so the local time zone never enters.
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/clock.h"

namespace {
// A test's stand-in for the system clock; null almost always.
std::atomic<std::uint64_t (*)()> utcClockForTesting{nullptr};
}  // namespace

void SetUtcClockForTesting(std::uint64_t (*ticks)()) { utcClockForTesting.store(ticks); }

std::uint64_t PreciseUtcTicks() {
    if (const auto injected = utcClockForTesting.load(std::memory_order_acquire)) return injected();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 10'000'000ull + static_cast<std::uint64_t>(now.tv_nsec) / 100u +
           kUnixEpochTicks;
}

void GetSystemTimePreciseAsFileTime(FILETIME* time) {
    if (!time) return;
    const std::uint64_t ticks = PreciseUtcTicks();
    time->dwLowDateTime = static_cast<std::uint32_t>(ticks & 0xFFFFFFFFu);
    time->dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
}

std::int64_t MonotonicNowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
