// UTC from GetSystemTimePreciseAsFileTime, which already counts 100-ns ticks
// since 1601 in UTC; pacing from the performance counter.
#include "platform/kernel/clock.h"
#include "platform/kernel/win32_shim.h"

std::uint64_t SystemUtcTicks() { return kestrum::kernel::win32::SystemTimePreciseTicks(); }

std::int64_t MonotonicNowNs() { return kestrum::kernel::win32::PerformanceCounterNs(); }
