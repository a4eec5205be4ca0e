// The UTC clock in 100-ns ticks since 1601 and the monotonic clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/kernel/clock.h"
#include "support/portable.h"

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;

// Seconds between the clock's reading and time(), which counts UTC seconds
// since 1970 whatever the time zone.
double OffsetFromTimeSeconds() {
    const auto before = static_cast<std::uint64_t>(std::time(nullptr));
    const std::uint64_t ticks = PreciseUtcTicks();
    const double expected = static_cast<double>(before * kTicksPerSecond + kUnixEpochTicks);
    return (static_cast<double>(ticks) - expected) / kTicksPerSecond;
}

TEST(UtcClock, AgreesWithTimeAndEpoch) {
    const double offset = OffsetFromTimeSeconds();
    EXPECT_GE(offset, -0.01);
    EXPECT_LT(offset, 2.0);
}

TEST(UtcClock, FileTimeHalvesMatchTicks) {
    const std::uint64_t before = PreciseUtcTicks();
    FILETIME time{};
    GetSystemTimePreciseAsFileTime(&time);
    const std::uint64_t after = PreciseUtcTicks();
    const std::uint64_t joined = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    EXPECT_GE(joined, before);
    EXPECT_LE(joined, after);
    GetSystemTimePreciseAsFileTime(nullptr);  // ignored, no crash
}

class UtcClockTimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv("TZ")) saved_ = value;
    }
    void TearDown() override {
        if (saved_)
            kestrum::test::SetVariable("TZ", *saved_);
        else
            kestrum::test::UnsetVariable("TZ");
        tzset();
    }
    std::optional<std::string> saved_;
};

TEST_F(UtcClockTimeZone, LocalZoneDoesNotMove) {
    // POSIX zone strings need no zone database; offsets on both sides of UTC,
    // with and without summer time.
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30", "NZST-12NZDT,M9.5.0,M4.1.0/3", "XYZ+14"}) {
        SCOPED_TRACE(zone);
        kestrum::test::SetVariable("TZ", zone);
        tzset();
        const double offset = OffsetFromTimeSeconds();
        EXPECT_GE(offset, -0.01);
        EXPECT_LT(offset, 2.0);
    }
}

TEST(MonotonicClock, NeverGoesBackAndSleepAdvancesIt) {
    std::int64_t last = MonotonicNowNs();
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t now = MonotonicNowNs();
        ASSERT_GE(now, last);
        last = now;
    }
    const std::int64_t start = MonotonicNowNs();
    Sleep(20);
    EXPECT_GE(MonotonicNowNs() - start, 20'000'000);
}

}  // namespace
