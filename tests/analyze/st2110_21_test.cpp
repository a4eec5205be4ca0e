// The ST 2110-21 limits against numbers worked by hand from the standard's
// formulas:
//   TRS       = TFRAME x RACTIVE / NPACKETS (gapped); TFRAME / NPACKETS (linear)
//   TRO_DEF   = 43 / 1125 x TFRAME (progressive, 1125-line raster and its 2250-line double)
//   TDRAIN    = TFRAME / NPACKETS / 1.1
//   CMAX      = max(4, floor(NPACKETS / (43200 x RACTIVE x TFRAME)))   narrow
//               max(16, floor(NPACKETS / (21600 x RACTIVE x TFRAME)))  wide
//   VRX_FULL  = max(8, floor(NPACKETS / (27000 x TFRAME)))             narrow
//               max(720, floor(NPACKETS / (300 x TFRAME)))             wide
//
// 1080p59.94, 10-bit 4:2:2: 1920 x 2.5 = 4800 bytes a line, four 1200-byte
// packets a line, NPACKETS = 4320; TFRAME = 1001/60000 s = 16.68333 ms;
// RACTIVE = 1080/1125 = 0.96.
//   narrow: 43200 x 0.96 x TFRAME = 691.891; 4320 / 691.891 = 6.244 -> CMAX 6
//           27000 x TFRAME = 450.45; 4320 / 450.45 = 9.59 -> VRX_FULL 9
//   wide:   21600 x 0.96 x TFRAME = 345.946; 4320 / 345.946 = 12.49 -> CMAX max(16, 12) = 16
//           300 x TFRAME = 5.005; 4320 / 5.005 = 863.1 -> VRX_FULL 863
//   TRS = 16.68333 ms x 0.96 / 4320 = 3.70741 us; TRO_DEF = 43/1125 x 16.68333 ms = 637.67 us
//   linear: TRS = 16.68333 ms / 4320 = 3.86188 us; CMAX = max(4, floor(4320 / (43200 x TFRAME)
//           = 720.72) = 5.99) = 5
// 2160p50, 10-bit: 3840 x 2.5 = 9600 bytes a line, eight 1200-byte packets,
// NPACKETS = 17280; TFRAME = 20 ms; RACTIVE = 2160/2250 = 0.96.
//   narrow: 43200 x 0.96 x 0.02 = 829.44; 17280 / 829.44 = 20.83 -> CMAX 20
//           27000 x 0.02 = 540; 17280 / 540 = 32 exactly -> VRX_FULL 32
//   wide:   21600 x 0.96 x 0.02 = 414.72; 17280 / 414.72 = 41.67 -> CMAX 41
//           300 x 0.02 = 6; 17280 / 6 = 2880 -> VRX_FULL 2880
//   TRS = 20 ms x 0.96 / 17280 = 1.11111 us; TRO_DEF = 43/1125 x 20 ms = 764.44 us
// The most a first packet may come after the earliest picture's is the
// lesser of TRO and VRX_FULL x TRS:
//   1080p59.94 narrow 9 x 3.70741 = 33.367 us, linear 9 x 3.86188 = 34.757 us,
//   wide 863 x 3.70741 = 3199.5 us -> TRO 637.67 us;
//   2160p50 narrow 32 x 1.11111 = 35.556 us, wide 2880 x 1.11111 = 3200 us -> TRO 764.44 us.
#include <gtest/gtest.h>

#include "analyze/core/st2110_21.h"

namespace kestrum::analyze {
namespace {

struct LimitCase {
    const char* name;
    SenderType type;
    PictureTiming timing;
    std::uint32_t cmax;
    std::uint32_t vrxFull;
    double trsUs;
    double troUs;
    double firstLateUs;
};

TEST(St211021Limits, MatchTheNumbersWorkedByHand) {
    const PictureTiming p1080{60000, 1001, 1080, false, 4320};
    const PictureTiming p2160{50, 1, 2160, false, 17280};
    const LimitCase cases[] = {
        {"1080p59.94 narrow", SenderType::kNarrow, p1080, 6, 9, 3.70741, 637.67, 33.367},
        {"1080p59.94 wide", SenderType::kWide, p1080, 16, 863, 3.70741, 637.67, 637.67},
        {"1080p59.94 narrow-linear", SenderType::kNarrowLinear, p1080, 5, 9, 3.86188, 637.67, 34.757},
        {"2160p50 narrow", SenderType::kNarrow, p2160, 20, 32, 1.11111, 764.44, 35.556},
        {"2160p50 wide", SenderType::kWide, p2160, 41, 2880, 1.11111, 764.44, 764.44},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelLimits limits = LimitsFor(c.type, c.timing);
        EXPECT_EQ(limits.cmax, c.cmax);
        EXPECT_EQ(limits.vrxFull, c.vrxFull);
        EXPECT_NEAR(limits.trsS * 1e6, c.trsUs, 0.00001);
        EXPECT_NEAR(limits.troDefaultS * 1e6, c.troUs, 0.01);
        EXPECT_NEAR(limits.firstLateS * 1e6, c.firstLateUs, 0.01);
        // A declared TRO below VRX_FULL x TRS bounds the wait instead.
        EXPECT_NEAR(FirstLateLimit(limits, 20e-6) * 1e6, 20.0, 1e-9);
        EXPECT_NEAR(limits.tDrainS * 1e6, c.timing.rateDenominator * 1e6 / c.timing.rateNumerator /
                                              c.timing.packetsPerPicture / 1.1, 1e-6);
    }
}

TEST(St211021Models, BucketCountsABurstAndEmptiesWhenPaced) {
    NetworkBucket bucket(1.0);  // drains one packet a second
    EXPECT_EQ(bucket.Arrive(0.0), 1u);
    EXPECT_EQ(bucket.Arrive(0.0), 2u);
    EXPECT_EQ(bucket.Arrive(0.0), 3u);
    EXPECT_EQ(bucket.Arrive(2.5), 2u);   // 3 drained to 0.5 by then, plus this one
    EXPECT_EQ(bucket.Arrive(10.0), 1u);  // empty again
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(bucket.Arrive(10.0 + i * 1.2), 1u);
}

TEST(St211021Models, ReceiverFillsWithEarlyPacketsAndCountsLateOnes) {
    ReceiverBuffer buffer(1.0, 4);  // reads one packet a second from t = 10
    buffer.StartPicture(10.0);
    bool late = false;
    EXPECT_EQ(buffer.Arrive(8.0, 0, late), 1u);  // before any read
    EXPECT_FALSE(late);
    EXPECT_EQ(buffer.Arrive(8.5, 1, late), 2u);
    EXPECT_EQ(buffer.Arrive(10.5, 2, late), 2u);  // packet 0 read at 10
    EXPECT_FALSE(late);                           // packet 2 is read at 12
    EXPECT_EQ(buffer.Arrive(13.5, 3, late), 0u);  // packet 3 wanted at 13
    EXPECT_TRUE(late);
}

TEST(St211021Models, ReceiverKeepsTheTurnsOfThePacketsAfterALostOne) {
    ReceiverBuffer buffer(1.0, 6);
    buffer.StartPicture(10.0);
    bool late = false;
    EXPECT_EQ(buffer.Arrive(10.0, 0, late), 0u);
    EXPECT_EQ(buffer.Arrive(11.0, 1, late), 0u);
    // Packet 2 never comes; packet 3 on its own turn is on time.
    EXPECT_EQ(buffer.Arrive(13.0, 3, late), 0u);
    EXPECT_FALSE(late);
    EXPECT_EQ(buffer.Arrive(13.2, 4, late), 1u);
    EXPECT_FALSE(late);
    EXPECT_EQ(buffer.Arrive(15.5, 5, late), 0u);  // wanted at 15
    EXPECT_TRUE(late);
}

}  // namespace
}  // namespace kestrum::analyze
