// The keep-alive worked example shared by the message, packet and line
// tests: picture 3000 at 2024-05-17 12:34:56.1234567 UTC.
#pragma once

#include <cstdint>

namespace kestrum::signal::example {

// Days from 1601-01-01 to the given date of the proleptic Gregorian calendar,
// counted year by year and month by month.
constexpr std::int64_t DaysSince1601(int year, int month, int day) {
    std::int64_t days = 0;
    for (int y = 1601; y < year; ++y) {
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        days += leap ? 366 : 365;
    }
    constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leapYear = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    for (int m = 1; m < month; ++m) {
        days += kMonthDays[m - 1] + (m == 2 && leapYear ? 1 : 0);
    }
    return days + (day - 1);
}

constexpr std::uint64_t kTicksPerSecond = 10000000;

constexpr std::uint64_t UtcTicks1601(int year, int month, int day, int hour, int minute, int second,
                                     std::uint64_t ticks) {
    const auto seconds = static_cast<std::uint64_t>(DaysSince1601(year, month, day)) * 86400u +
                         static_cast<std::uint64_t>(hour * 3600 + minute * 60 + second);
    return seconds * kTicksPerSecond + ticks;
}

inline constexpr std::int32_t kExamplePicture = 3000;
inline constexpr std::uint64_t kExampleTicks = UtcTicks1601(2024, 5, 17, 12, 34, 56, 1234567);

}  // namespace kestrum::signal::example
