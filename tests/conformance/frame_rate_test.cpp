// The one frame-rate fraction every output writes into its caps, SDP files
// and capture headers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "outputs/common/format/frame_rate.h"

namespace kestrum::outputs {
namespace {

struct RateCase {
    double rate;
    std::int64_t numerator;
    std::int64_t denominator;
};

TEST(FrameRateFractionTest, GivesTheExactFractionOfEveryBroadcastRate) {
    const RateCase cases[] = {
        // The 1000/1001 rates, as typed and as exact values.
        {23.976, 24000, 1001},
        {23.98, 24000, 1001},
        {24000.0 / 1001.0, 24000, 1001},
        {29.97, 30000, 1001},
        {30000.0 / 1001.0, 30000, 1001},
        {59.94, 60000, 1001},
        {60000.0 / 1001.0, 60000, 1001},
        {119.88, 120000, 1001},
        {120000.0 / 1001.0, 120000, 1001},
        // Whole rates.
        {24.0, 24, 1},
        {25.0, 25, 1},
        {30.0, 30, 1},
        {50.0, 50, 1},
        {60.0, 60, 1},
        {120.0, 120, 1},
        // Anything else to the thousandth, reduced.
        {12.5, 25, 2},
        {29.5, 59, 2},
        {0.001, 1, 1000},
    };
    for (const RateCase& c : cases) {
        const RateFraction fraction = FrameRateFraction(c.rate);
        EXPECT_EQ(fraction.numerator, c.numerator) << c.rate;
        EXPECT_EQ(fraction.denominator, c.denominator) << c.rate;
    }
}

TEST(FrameRateFractionTest, RatesNoOutputCanPlayGiveZero) {
    for (const double rate : {0.0, -25.0, 0.0001, 2e6, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
        const RateFraction fraction = FrameRateFraction(rate);
        EXPECT_EQ(fraction.numerator, 0) << rate;
        EXPECT_EQ(fraction.denominator, 1) << rate;
    }
}

TEST(FrameRateFractionTest, OnlyTheThousandOneRatesAreTakenForThem) {
    for (const double rate : {23.976, 29.97, 59.94, 119.88, 1000.0 / 1001.0}) EXPECT_TRUE(IsThousandOneRate(rate)) << rate;
    for (const double rate : {25.0, 30.0, 29.9, 29.5, 12.5, 0.0, -29.97}) EXPECT_FALSE(IsThousandOneRate(rate)) << rate;
}

}  // namespace
}  // namespace kestrum::outputs
