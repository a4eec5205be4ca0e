// UTC from GetSystemTimePreciseAsFileTime, which already counts 100-ns ticks
// since 1601 in UTC; pacing from the performance counter.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/win32_shim.h"

namespace {
// A test's stand-in for the system clock; null almost always.
std::atomic<std::uint64_t (*)()> utcClockForTesting{nullptr};
}  // namespace

void SetUtcClockForTesting(std::uint64_t (*ticks)()) { utcClockForTesting.store(ticks); }

std::uint64_t PreciseUtcTicks() {
    if (const auto injected = utcClockForTesting.load(std::memory_order_acquire)) return injected();
    return kestrum::kernel::win32::SystemTimePreciseTicks();
}

void GetSystemTimePreciseAsFileTime(FILETIME* time) {
    if (!time) return;
    const std::uint64_t ticks = PreciseUtcTicks();
    time->dwLowDateTime = static_cast<std::uint32_t>(ticks & 0xFFFFFFFFu);
    time->dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
}

std::int64_t MonotonicNowNs() { return kestrum::kernel::win32::PerformanceCounterNs(); }

void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
