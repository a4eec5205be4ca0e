// What the clocks share on every platform: the test's stand-in for the UTC
// clock, the FILETIME form of a reading, and sleeping. The system's own
// clocks are in clock_<platform>.cpp.
#include "platform/kernel/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// A test's stand-in for the system clock; null almost always.
std::atomic<std::uint64_t (*)()> utcClockForTesting{nullptr};
}  // namespace

void SetUtcClockForTesting(std::uint64_t (*ticks)()) { utcClockForTesting.store(ticks); }

std::uint64_t PreciseUtcTicks() {
    if (const auto injected = utcClockForTesting.load(std::memory_order_acquire)) return injected();
    return SystemUtcTicks();
}

void GetSystemTimePreciseAsFileTime(FILETIME* time) {
    if (!time) return;
    const std::uint64_t ticks = PreciseUtcTicks();
    time->dwLowDateTime = static_cast<std::uint32_t>(ticks & 0xFFFFFFFFu);
    time->dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
}

void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
