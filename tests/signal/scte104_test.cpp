// The SCTE 104 alive_request message and its time fields.
#include "signal/scte104.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "support/worked_example.h"

namespace kestrum::signal {
namespace {

using example::kExampleTicks;
using example::kTicksPerSecond;
using example::UtcTicks1601;
using Bytes = std::array<std::uint8_t, 21>;

// The clock values are worked out from the calendar, not copied from the code.
static_assert(UtcTicks1601(1980, 1, 6, 0, 0, 0, 0) == kScte104EpochTicks1601);
// Checks the calendar helper against a known value, the 11644473600 seconds from 1601 to 1970 in
// 100 ns ticks. Without it, an error in the helper could go unnoticed in the other expected times.
static_assert(UtcTicks1601(1970, 1, 1, 0, 0, 0, 0) == 116444736000000000ull);
// The extra 1234567 ticks are 123456.7 microseconds. The odd 0.7 lets the worked example tell
// cutting off from rounding, which would give 123457.
static_assert(kExampleTicks == kScte104EpochTicks1601 + 1399984496ull * kTicksPerSecond + 1234567u);

TEST(Scte104AliveRequest, FixedFields) {
    // Fields of more than one byte are big-endian, and messageSize 0x0015 equals the length of the
    // whole array, opID included.
    const Bytes expected = {
        0x00, 0x03,              // opID: alive_request
        0x00, 0x15,              // messageSize: 21
        0xFF, 0xFF,              // result
        0xFF, 0xFF,              // result_extension
        0x00,                    // protocol_version
        0x00,                    // AS_index
        0x00,                    // message_number
        0x00, 0x00,              // DPI_PID_index
        0x00, 0x00, 0x00, 0x00,  // seconds
        0x00, 0x00, 0x00, 0x00,  // microseconds
    };
    EXPECT_EQ(Scte104AliveRequest().bytes, expected);
}

// Starts from a fresh message, so this also shows that setting the time leaves the fixed fields as
// the constructor made them.
TEST(Scte104AliveRequest, WorkedExample) {
    Scte104AliveRequest message;
    message.SetScte104Time(3, kExampleTicks);
    const Bytes expected = {
        0x00, 0x03, 0x00, 0x15, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
        0x03,                    // message_number: 3000 / 1000
        0x00, 0x00,              // DPI_PID_index
        0x53, 0x72, 0x11, 0x70,  // 1399984496 s since 1980-01-06
        0x00, 0x01, 0xE2, 0x40,  // 123456 us (the 0.7 us cut off)
    };
    EXPECT_EQ(message.bytes, expected);
}

// Only bytes 10 and 13..20 belong to the time setter.
TEST(Scte104AliveRequest, SetTimeWritesOnlyNumberAndTime) {
    Scte104AliveRequest message;
    // 0xEE is a value the setter has no cause to write here: the number is 0x42, and at the epoch
    // both time fields are all zero.
    message.bytes.fill(0xEE);
    message.SetScte104Time(0x42, kScte104EpochTicks1601);
    for (std::size_t i = 0; i < message.bytes.size(); ++i) {
        // Bytes 11 and 12, the DPI_PID_index, lie between the number and the time and must keep
        // the fill.
        const std::uint8_t expected = i == 10 ? 0x42 : (i >= 13 ? 0x00 : 0xEE);
        EXPECT_EQ(message.bytes[i], expected) << "byte " << i;
    }
}

// ticks is an absolute count of 100 ns units since 1601, not a distance from the 1980 epoch, so
// the rows add kEpoch themselves.
struct TimeCase {
    const char* name;
    std::uint64_t ticks;
    std::uint32_t seconds;
    std::uint32_t microseconds;
};

TEST(Scte104AliveRequest, TimeFieldsTable) {
    constexpr std::uint64_t kEpoch = kScte104EpochTicks1601;
    // Seconds are the tick difference divided by 10^7, cut to 32 bits, and microseconds are the
    // remainder divided by 10. For the last row, 2^64 - 10 ticks is 1844674407370 s and 9551606
    // ticks: the low 32 bits of the seconds are 0x7F29ABCA, and the rest is 955160 us.
    const TimeCase cases[] = {
        {"epoch", kEpoch, 0, 0},
        {"less than a microsecond", kEpoch + 9, 0, 0},
        {"last microsecond of a second", kEpoch + kTicksPerSecond - 1, 0, 999999},
        {"next second", kEpoch + kTicksPerSecond, 1, 0},
        {"seconds keep their low 32 bits", kEpoch + ((1ull << 32) + 7) * kTicksPerSecond + 50, 7, 5},
        {"2116-02-12 06:28:16 is 2^32 s on: wraps to 0", UtcTicks1601(2116, 2, 12, 6, 28, 16, 0), 0, 0},
        // Before the epoch the unsigned difference wraps: 2^64 - 10 ticks.
        {"one microsecond before the epoch", kEpoch - 10, 0x7F29ABCAu, 955160},
    };
    for (const TimeCase& row : cases) {
        Scte104AliveRequest message;
        message.SetScte104Time(0, row.ticks);
        // Each byte is widened before its shift, since a promoted int shifted by 24 could run into
        // the sign bit.
        const std::uint32_t seconds = (std::uint32_t{message.bytes[13]} << 24) |
                                      (std::uint32_t{message.bytes[14]} << 16) |
                                      (std::uint32_t{message.bytes[15]} << 8) | message.bytes[16];
        const std::uint32_t microseconds = (std::uint32_t{message.bytes[17]} << 24) |
                                           (std::uint32_t{message.bytes[18]} << 16) |
                                           (std::uint32_t{message.bytes[19]} << 8) | message.bytes[20];
        EXPECT_EQ(seconds, row.seconds) << row.name;
        EXPECT_EQ(microseconds, row.microseconds) << row.name;
        // Holds for the wrapped row too, because the microseconds come from a remainder within one
        // second.
        EXPECT_LT(microseconds, 1000000u) << row.name;
    }
}

}  // namespace
}  // namespace kestrum::signal
