// The keep-alive worked example shared by the message, packet, line and
// virtual output tests: picture 3000 at 2024-05-17 12:34:56.1234567 UTC.
#pragma once

#include <array>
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

// Its ancillary packet as 29 10-bit words, labelled by hand.
inline constexpr std::array<std::uint16_t, 29> kExampleWords = {
    0x000, 0x3FF, 0x3FF,     // ancillary data flag
    0x241,                   // DID 0x41
    0x107,                   // SDID 0x07
    0x116,                   // data count 22
    0x108,                   // ST 2010 payload descriptor
    0x200, 0x203,            // opID alive_request
    0x200, 0x115,            // messageSize 21
    0x2FF, 0x2FF,            // result
    0x2FF, 0x2FF,            // result_extension
    0x200,                   // protocol_version
    0x200,                   // AS_index
    0x203,                   // message_number 3
    0x200, 0x200,            // DPI_PID_index
    0x253, 0x272, 0x211, 0x170,  // seconds 0x53721170
    0x200, 0x101, 0x2E2, 0x140,  // microseconds 0x0001E240 (the 0.7 us cut off)
    0x1E6,                   // checksum (bit 8 set, so bit 9 clear)
};

}  // namespace kestrum::signal::example
