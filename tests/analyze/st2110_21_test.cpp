// The analyser's side of the ST 2110-21 model (the numbers themselves are
// pinned in tests/st2110_21_model): the limits in seconds for the reports
// match the exact ones, a raster without a model says why, and the far
// end's wait for a late first packet is the lesser of TRO and
// VRX_FULL x TRS, worked by hand:
//   1080p59.94 N 4320: TRS 3.70741 us (linear 3.86188 us), TRO 637.67 us;
//     narrow 9 x 3.70741 = 33.367 us, linear 9 x 3.86188 = 34.757 us,
//     wide 863 x 3.70741 = 3199.5 us -> TRO 637.67 us
//   2160p50 N 17280: TRS 1.11111 us, TRO 764.44 us;
//     narrow 32 x 1.11111 = 35.556 us, wide 2880 x 1.11111 = 3200 us -> 764.44 us
#include <gtest/gtest.h>

#include "analyze/core/st2110_21.h"

namespace kestrum::analyze {
namespace {

TEST(St211021Limits, FarEndWaitIsTheLesserOfTroAndTheBuffersCover) {
    struct Case {
        const char* name;
        SenderType type;
        PictureTiming timing;
        double firstLateUs;
    };
    const PictureTiming p1080{60000, 1001, 1080, false, 4320};
    const PictureTiming p2160{50, 1, 2160, false, 17280, 3840};
    const Case cases[] = {
        {"1080p59.94 narrow", SenderType::kNarrow, p1080, 33.367},
        {"1080p59.94 wide", SenderType::kWide, p1080, 637.67},
        {"1080p59.94 narrow-linear", SenderType::kNarrowLinear, p1080, 34.757},
        {"2160p50 narrow", SenderType::kNarrow, p2160, 35.556},
        {"2160p50 wide", SenderType::kWide, p2160, 764.44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelLimits limits;
        ASSERT_EQ(LimitsFor(c.type, c.timing, limits), "");
        EXPECT_EQ(limits.cmax, limits.numbers.cmax);
        EXPECT_EQ(limits.vrxFull, limits.numbers.vrxFull);
        EXPECT_DOUBLE_EQ(limits.trsS, Seconds(limits.numbers.trsS));
        EXPECT_DOUBLE_EQ(limits.troDefaultS, Seconds(limits.numbers.troDefaultS));
        EXPECT_DOUBLE_EQ(limits.tDrainS, Seconds(limits.numbers.tDrainS));
        EXPECT_NEAR(limits.firstLateS * 1e6, c.firstLateUs, 0.01);
        // A declared TRO below VRX_FULL x TRS bounds the wait instead.
        EXPECT_NEAR(FirstLateLimit(limits, 20e-6) * 1e6, 20.0, 1e-9);
    }
}

TEST(St211021Limits, ARasterWithoutAModelSaysWhyAndKeepsTheLimits) {
    ModelLimits limits;
    limits.cmax = 99;
    const std::string why = LimitsFor(SenderType::kNarrow, {50, 1, 16, false, 16, 64}, limits);
    EXPECT_NE(why.find("64x16p"), std::string::npos) << why;
    EXPECT_EQ(limits.cmax, 99u);
}

}  // namespace
}  // namespace kestrum::analyze
