// The precise system time in UTC, and a monotonic clock for pacing.
#pragma once

#include <cstdint>

// 100-ns ticks since 1601-01-01 00:00:00 UTC, as two 32-bit halves.
struct FILETIME {
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};

// Reads the system clock in UTC with sub-microsecond resolution. Independent of
// the local time zone and daylight saving time.
void GetSystemTimePreciseAsFileTime(FILETIME* time);

// The same reading as one 64-bit count of 100-ns ticks since 1601.
std::uint64_t PreciseUtcTicks();

// The system clock itself, in the same ticks; never a test's stand-in.
std::uint64_t SystemUtcTicks();

// Makes both UTC readings above come from `ticks` instead of the system
// clock, so a test gets the same keep-alive times on every run; nullptr
// restores the system clock. Safe to call while other threads read the clock.
void SetUtcClockForTesting(std::uint64_t (*ticks)());

// Ticks between 1601-01-01 and 1970-01-01.
inline constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ull;

// Monotonic nanoseconds from an arbitrary origin; never goes back.
std::int64_t MonotonicNowNs();

void Sleep(std::uint32_t milliseconds);
