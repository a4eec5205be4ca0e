// The shared ST 2110-21 model against numbers worked by hand from the
// standard's formulas (clause numbers of ST 2110-21:2022):
//   TFRAME    the picture's period: the frame's, the field's when interlaced or
//             PsF, with NPACKETS of that picture (the formulas then count
//             packets per second either way)
//   RACTIVE   6.3.2 progressive: 1080/1125 (= 720/750 = 2160/2250 = 4320/4500);
//             6.3.3 interlaced: 1080/1125, 576/625, 487/525 (480 and 486 lines);
//             6.4 linear: 1
//   TRS       TFRAME x RACTIVE / NPACKETS
//   TRO_DEF   6.3.2: 43 lines of 1125 (and 2250, 4500 at the same ratio), 28 of 750;
//             6.3.3: 22 of 1125, 26 of 625, 20 of 525; a line lasts the FRAME's
//             period / total lines, in a field as in a frame, so 1080i50's
//             TRO_DEF is 22/1125 x 40 ms = 782.22 us (not 22/1125 x 20 ms).
//   TDRAIN    6.5 network model: (TFRAME / NPACKETS) / beta, beta = 1.1
//   CMAX      narrow max(4, floor(NPACKETS / (43200 x RACTIVE x TFRAME)));
//             wide max(16, floor(NPACKETS / (21600 x TFRAME))): RACTIVE is in
//             the narrow formula only
//   VRX_FULL  narrow max(8, floor(NPACKETS / (27000 x TFRAME)));
//             wide max(720, floor(NPACKETS / (300 x TFRAME))) (standard-size packets)
//
// Worked cases (N = NPACKETS):
// a 1080p59.94 N 4320 (10-bit, four 1200-byte packets a line): TFRAME 1001/60000 s
//   TRS = 1001/60000 x 24/25 / 4320 = 1001/270000000 s = 3707.407 ns
//   TRO = 43/1125 x 1001/60000 = 43043/67500000 s = 637.674 us
//   TDRAIN = 1001/60000 / 4320 x 10/11 = 91/25920000 s = 3510.802 ns
//   narrow CMAX 4320 / 691.89 = 6.24 -> 6; VRX 4320 / 450.45 = 9.59 -> 9
//   wide CMAX 4320 / 360.36 = 11.99 -> 16; VRX 4320 / 5.005 = 863.1 -> 863
//   linear CMAX 4320 / 720.72 = 5.99 -> 5; TRS = 1001/259200000 s
// b 2160p50 N 15120 (10-bit, seven packets of 1370-1375 bytes a line)
//   wide CMAX 15120 / (21600 x 0.02) = 15120 / 432 = 35 exactly -> 35 (with
//   RACTIVE it would be 36.46 -> 36, which the wide formula does not have)
//   narrow CMAX 15120 / 829.44 = 18.23 -> 18; VRX 15120 / 540 = 28; wide VRX 2520
//   TRS = 0.02 x 0.96 / 15120 = 1/787500 s; TRO = 43/1125 x 0.02 = 43/56250 s = 764.44 us
// c 1080i50 N 2160 a field: TFRAME 1/50; TRS 1/112500 s = 8888.89 ns;
//   TRO 22/28125 s = 782.22 us; TDRAIN 1/118800 s; narrow CMAX 2.6 -> 4,
//   VRX 4 -> 8; wide 5 -> 16, 360 -> 720
// d 576i50 N 576 a field: RACTIVE 576/625; TRS 0.02 x 576/625 / 576 = 1/31250 s
//   = 32 us; TRO 26/625 x 0.04 = 26/15625 s = 1664 us
// e 480i59.94 N 480 a field: TFRAME 1001/60000; RACTIVE 487/525;
//   TRS = 1001/60000 x 487/525 / 480 = 69641/2160000000 s;
//   TRO = 20/525 x 1001/30000 = 143/112500 s = 1271.11 us
// f 486i59.94 wide N 486: RACTIVE 487/525, TRO as 480i; CMAX 16, VRX 720
// g 720p50 N 1440: TRS 1/75000 s; TRO 28/750 x 0.02 = 7/9375 s = 746.67 us
// h 4320p50 wide N 69120: CMAX 69120 / 432 = 160; VRX 69120 / 6 = 11520;
//   TRO 43/56250 s
#include <gtest/gtest.h>

#include <string>

#include "outputs/common/st2110_21/st2110_21_model.h"

namespace kestrum::st2110_21 {
namespace {

struct NumbersCase {
    const char* name;
    SenderType type;
    Raster raster;
    std::uint32_t packets;
    Fraction tFrame, rActive, trs, tro, tDrain;
    std::uint32_t cmax, vrxFull, totalLines;
};

TEST(St2110_21Numbers, AreTheHandWorkedFractions) {
    const Raster p1080{1920, 1080, false, 60000, 1001};
    const Raster p2160{3840, 2160, false, 50, 1};
    const Raster i1080{1920, 1080, true, 25, 1};
    const NumbersCase cases[] = {
        {"a 1080p59.94 narrow", SenderType::kNarrow, p1080, 4320, {1001, 60000}, {24, 25}, {1001, 270000000},
         {43043, 67500000}, {91, 25920000}, 6, 9, 1125},
        {"a 1080p59.94 wide", SenderType::kWide, p1080, 4320, {1001, 60000}, {24, 25}, {1001, 270000000},
         {43043, 67500000}, {91, 25920000}, 16, 863, 1125},
        {"a 1080p59.94 narrow-linear", SenderType::kNarrowLinear, p1080, 4320, {1001, 60000}, {1, 1},
         {1001, 259200000}, {43043, 67500000}, {91, 25920000}, 5, 9, 1125},
        {"b 2160p50 wide", SenderType::kWide, p2160, 15120, {1, 50}, {24, 25}, {1, 787500}, {43, 56250}, {1, 831600},
         35, 2520, 2250},
        {"b 2160p50 narrow", SenderType::kNarrow, p2160, 15120, {1, 50}, {24, 25}, {1, 787500}, {43, 56250},
         {1, 831600}, 18, 28, 2250},
        {"c 1080i50 narrow", SenderType::kNarrow, i1080, 2160, {1, 50}, {24, 25}, {1, 112500}, {22, 28125},
         {1, 118800}, 4, 8, 1125},
        {"c 1080i50 wide", SenderType::kWide, i1080, 2160, {1, 50}, {24, 25}, {1, 112500}, {22, 28125}, {1, 118800},
         16, 720, 1125},
        {"d 576i50 narrow", SenderType::kNarrow, {720, 576, true, 25, 1}, 576, {1, 50}, {576, 625}, {1, 31250},
         {26, 15625}, {1, 31680}, 4, 8, 625},
        {"e 480i59.94 narrow", SenderType::kNarrow, {720, 480, true, 30000, 1001}, 480, {1001, 60000}, {487, 525},
         {69641, 2160000000}, {143, 112500}, {91, 2880000}, 4, 8, 525},
        {"f 486i59.94 wide", SenderType::kWide, {720, 486, true, 30000, 1001}, 486, {1001, 60000}, {487, 525},
         {69641, 2187000000}, {143, 112500}, {91, 2916000}, 16, 720, 525},
        {"g 720p50 narrow", SenderType::kNarrow, {1280, 720, false, 50, 1}, 1440, {1, 50}, {24, 25}, {1, 75000},
         {7, 9375}, {1, 79200}, 4, 8, 750},
        {"h 4320p50 wide", SenderType::kWide, {7680, 4320, false, 50, 1}, 69120, {1, 50}, {24, 25}, {1, 3600000},
         {43, 56250}, {1, 3801600}, 160, 11520, 4500},
    };
    for (const NumbersCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModelNumbers n;
        ASSERT_EQ(ModelFor(c.type, c.raster, c.packets, n), "");
        EXPECT_EQ(n.tFrameS, c.tFrame);
        EXPECT_EQ(n.rActive, c.rActive);
        EXPECT_EQ(n.trsS, c.trs);
        EXPECT_EQ(n.troDefaultS, c.tro);
        EXPECT_EQ(n.tDrainS, c.tDrain);
        EXPECT_EQ(n.cmax, c.cmax);
        EXPECT_EQ(n.vrxFull, c.vrxFull);
        EXPECT_EQ(n.totalLines, c.totalLines);
        EXPECT_EQ(n.packetsPerPicture, c.packets);
    }
}

TEST(St2110_21Numbers, CmaxAndVrxFullFloorAtTheirBoundsExactly) {
    // 1080p50 narrow: 43200 x 24/25 x 1/50 = 829.44 packets a second's
    // share; N = 829.44 x 25 = 20736 gives 25 exactly, one fewer 24.
    // VRX_FULL narrow: 27000 / 50 = 540, so N = 540 x 25 = 13500 gives 25.
    struct Case {
        SenderType type;
        std::uint32_t packets, cmax, vrxFull;
    } cases[] = {
        {SenderType::kNarrow, 20736, 25, 38}, {SenderType::kNarrow, 20735, 24, 38},
        {SenderType::kNarrow, 13500, 16, 25}, {SenderType::kNarrow, 13499, 16, 24},
        {SenderType::kWide, 432 * 17, 17, 1224}, {SenderType::kWide, 432 * 17 - 1, 16, 1223},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packets);
        ModelNumbers n;
        ASSERT_EQ(ModelFor(c.type, {1920, 1080, false, 50, 1}, c.packets, n), "");
        EXPECT_EQ(n.cmax, c.cmax);
        EXPECT_EQ(n.vrxFull, c.vrxFull);
    }
}

TEST(St2110_21Numbers, RefuseWhatHasNoModelAndLeaveTheOutputAlone) {
    struct Case {
        const char* name;
        Raster raster;
        std::uint32_t packets;
        const char* says;
    } cases[] = {
        {"576p", {720, 576, false, 25, 1}, 576, "576p"},
        {"720i", {1280, 720, true, 25, 1}, 720, "720i"},
        {"2160i", {3840, 2160, true, 25, 1}, 2160, "2160i"},
        {"1088p", {1920, 1088, false, 25, 1}, 4352, "1088p"},
        {"480p", {640, 480, false, 60, 1}, 480, "480p"},
        {"no width", {0, 1080, false, 25, 1}, 4320, "0x1080p"},
        {"rate 0/1", {1920, 1080, false, 0, 1}, 4320, "not a rate"},
        {"rate 25/0", {1920, 1080, false, 25, 0}, 4320, "not a rate"},
        {"rate below 1", {1920, 1080, false, 1, 2}, 4320, "outside 1 to 1000 frames"},
        {"rate above 1000", {1920, 1080, false, 1001, 1}, 4320, "outside 1 to 1000 frames"},
        {"rate terms too large", {1920, 1080, false, 4000000001u, 4000000000u}, 4320, "outside"},
        {"no packets", {1920, 1080, false, 25, 1}, 0, "0 packets"},
        {"too many packets", {1920, 1080, false, 25, 1}, (1u << 24) + 1, "packets a picture is outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelNumbers n;
        n.cmax = 77;
        const std::string why = ModelFor(SenderType::kWide, c.raster, c.packets, n);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(n.cmax, 77u);
    }
    // A rate that reduces into range is a rate.
    ModelNumbers n;
    EXPECT_EQ(ModelFor(SenderType::kWide, {1920, 1080, false, 50000000, 2000000}, 4320, n), "");
    EXPECT_EQ(n.tFrameS, (Fraction{1, 25}));
}

TEST(St2110_21Times, AlignmentAndFirstReadFromTheEpochRoundDown) {
    ModelNumbers n;
    ASSERT_EQ(ModelFor(SenderType::kNarrow, {1920, 1080, false, 60000, 1001}, 4320, n), "");
    // Picture 1: (1 + 43/1125) x 1001/60000 s = 17321007.4 ns.
    EXPECT_EQ(AlignmentNs(n, 1), 16683333);
    EXPECT_EQ(FirstReadNs(n, 1, n.troDefaultS), 17321007);
    // Picture 106e9 (early 2026 since the epoch): 106e9 x 1001/60000 s is
    // 1768433333333333333.3 ns, plus 637674.07 ns; no product overflows.
    EXPECT_EQ(AlignmentNs(n, 106000000000), 1768433333333333333);
    EXPECT_EQ(FirstReadNs(n, 106000000000, n.troDefaultS), 1768433333333971007);
    // Before the epoch the rounding is still down.
    EXPECT_EQ(AlignmentNs(n, -1), -16683334);
    // 1080i50: fields 20 ms apart, 782222.2 ns to the first read.
    ASSERT_EQ(ModelFor(SenderType::kWide, {1920, 1080, true, 25, 1}, 2160, n), "");
    EXPECT_EQ(AlignmentNs(n, 3), 60000000);
    EXPECT_EQ(FirstReadNs(n, 3, n.troDefaultS), 60782222);
    EXPECT_EQ(FloorNs(n.troDefaultS), 782222);
    EXPECT_EQ(FloorNs({-1, 3}), -333333334);
    // Fractions not made by ModelFor have a defined outcome, not a division by zero.
    EXPECT_EQ(FloorNs({1, 0}), 0);
    EXPECT_EQ(FirstReadNs(n, 3, {5, 0}), 60000000);
    const ModelNumbers none;
    EXPECT_EQ(AlignmentNs(none, 7), 0);
    ReceiverBuffer unset(none);
    unset.StartPicture(0);
    EXPECT_EQ(unset.Arrive(5, 0).lateNs, 5);
    NetworkBucket noDrain({0, 0});
    EXPECT_EQ(noDrain.Arrive(0), 1u);
}

TEST(St2110_21Bucket, CountsThePacketsNotYetDrained) {
    // TDRAIN 10/3 ns: a packet every drain stays at 1, two at once make 2.
    NetworkBucket bucket({1, 300000000});
    EXPECT_EQ(bucket.LevelAt(0), 0u);
    EXPECT_EQ(bucket.Arrive(0), 1u);   // empty at 10/3
    EXPECT_EQ(bucket.Arrive(3), 2u);   // 1/3 ns of the first left: (20/3 - 3) / (10/3) -> 2
    EXPECT_EQ(bucket.LevelAt(6), 1u);  // 2/3 ns left
    EXPECT_EQ(bucket.LevelAt(7), 0u);
    EXPECT_EQ(bucket.Arrive(10), 1u);  // drained: starts afresh
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bucket.Arrive(20), static_cast<std::uint32_t>(i + 1));
    // A capture's clock that steps back only fills it: empty at 40 after
    // this one, (40 - 15) / (10/3) = 7.5 -> 8.
    EXPECT_EQ(bucket.Arrive(15), 8u);
}

TEST(St2110_21Bucket, DrainsAtTheNetworkModelsRate) {
    // 1080p59.94 N 4320: TDRAIN 91/25920000 s = 3510.80 ns. Packets a TRS
    // apart (3707.41 ns, the receiver's reads), rounded to the nanosecond,
    // never find the one before still there; one 3510 ns after another does,
    // one 3511 ns after does not (a drain slower by a part in 3500 fails it).
    ModelNumbers n;
    ASSERT_EQ(ModelFor(SenderType::kNarrow, {1920, 1080, false, 60000, 1001}, 4320, n), "");
    NetworkBucket bucket(n.tDrainS);
    std::uint32_t most = 0;
    for (std::uint32_t k = 0; k < 4320; ++k) most = std::max(most, bucket.Arrive(ReadTimeNs(n, 0, k)));
    EXPECT_EQ(most, 1u);
    NetworkBucket close(n.tDrainS);
    EXPECT_EQ(close.Arrive(0), 1u);
    EXPECT_EQ(close.Arrive(3510), 2u);
    NetworkBucket apart(n.tDrainS);
    EXPECT_EQ(apart.Arrive(0), 1u);
    EXPECT_EQ(apart.Arrive(3511), 1u);
}

TEST(St2110_21Receiver, LatenessIsExactToTheNanosecond) {
    // 1080i50 a field of 2160: TRS = 1/112500 s = 8888.89 ns; reads from 1000.
    ModelNumbers n;
    ASSERT_EQ(ModelFor(SenderType::kNarrow, {1920, 1080, true, 25, 1}, 2160, n), "");
    ReceiverBuffer buffer(n);
    buffer.StartPicture(1000);
    EXPECT_EQ(ReadTimeNs(n, 1000, 1), 9888);
    EXPECT_EQ(ReadTimeNs(n, 1000, 9), 81000);  // 9 x 8888.89 = 80000 exactly
    struct Step {
        std::int64_t at;
        std::uint32_t position;
        std::uint32_t level;
        std::int64_t late;
    } steps[] = {
        {1000, 0, 0, 0},          // read the moment it came
        {9888, 1, 1, 0},          // its read at 9888.89: on time, held until then
        {18778, 2, 0, 1},         // read at 18777.78: a nanosecond late
        {20000, 3, 1, 0},         // early: waits for its read at 27666.67
        {20001, 4, 2, 0},
        {81000, 9, 0, 0},         // positions 5 to 8 lost: their turns pass empty
        {231000, 10, 0, 141112},  // read at 89888.89 (89888 to the nanosecond)
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.position);
        const ReceiverBuffer::Arrival a = buffer.Arrive(s.at, s.position);
        EXPECT_EQ(a.level, s.level);
        EXPECT_EQ(a.lateNs, s.late);
    }
}

TEST(St2110_21Receiver, HoldsWhatCameEarlyUpToThePicture) {
    // TRS 32 us (576i50, 576 a field). A whole field at once, 100 us before
    // the first read, fills the buffer to 576; the next picture starts empty.
    ModelNumbers n;
    ASSERT_EQ(ModelFor(SenderType::kWide, {720, 576, true, 25, 1}, 576, n), "");
    ReceiverBuffer buffer(n);
    buffer.StartPicture(100000);
    std::uint32_t most = 0;
    for (std::uint32_t k = 0; k < 576; ++k) most = std::max(most, buffer.Arrive(0, k).level);
    EXPECT_EQ(most, 576u);
    buffer.StartPicture(20100000);
    EXPECT_EQ(buffer.Arrive(20000000, 0).level, 1u);
}

}  // namespace
}  // namespace kestrum::st2110_21
