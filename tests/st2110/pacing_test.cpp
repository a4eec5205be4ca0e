// The pacing unit on a made-up clock: a stand-in send thread asks the
// scheduler, sends (each send takes time), sleeps (each sleep ends late, as
// on these machines) and stalls where a case says; every packet's send time
// is then judged by the ST 2110-21 model itself (network bucket, virtual
// receiver buffer), not by the sender's own check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "outputs/common/st2110_21/st2110_21_model.h"
#include "outputs/st2110/pacing/pacing_plan.h"
#include "outputs/st2110/pacing/send_scheduler.h"
#include "outputs/st2110/pacing/type_check.h"
#include "outputs/st2110/packet/rtp_header.h"
#include "outputs/st2110/packet/video_packets.h"

namespace kestrum::st2110 {
namespace {

using st2110_21::SenderType;

struct Format {
    const char* name;
    std::uint32_t width, lines;
    bool interlaced;
    std::uint32_t rateNumerator, rateDenominator;
    std::uint8_t depth;
};

constexpr Format k1080p60{"1080p60 8-bit", 1920, 1080, false, 60, 1, 8};
constexpr Format k1080p60Ten{"1080p60 10-bit", 1920, 1080, false, 60, 1, 10};
constexpr Format k2160p50{"2160p50 10-bit", 3840, 2160, false, 50, 1, 10};
constexpr Format k1080i50{"1080i50 10-bit", 1920, 1080, true, 25, 1, 10};
constexpr Format k720p5994{"720p59.94 10-bit", 1280, 720, false, 60000, 1001, 10};
constexpr Format k576i50{"576i50 10-bit", 720, 576, true, 25, 1, 10};

std::uint32_t PacketsOf(const Format& f) {
    const std::uint32_t rows = f.interlaced ? f.lines / 2 : f.lines;
    return static_cast<std::uint32_t>(PlanVideoPackets({f.width, rows, f.depth, false}, kStandardUdpPayloadBytes).size());
}

PacingPlan PlanOf(const Format& f, SenderType type) {
    PacingPlan plan;
    const std::string why =
        PlanPacing(type, {f.width, f.lines, f.interlaced, f.rateNumerator, f.rateDenominator}, PacketsOf(f), plan);
    EXPECT_EQ(why, "") << f.name;
    return plan;
}

// What the model says of one run, picture by picture.
struct PictureJudged {
    std::uint32_t cinstPeak = 0, levelPeak = 0, late = 0;
    std::int64_t latestNs = 0;
};
struct Judged {
    std::vector<PictureJudged> pictures;
    std::vector<std::int64_t> audioAfterDueNs;  // per audio packet: its send time minus its due time
    std::uint32_t wakeUps = 0;
    std::uint32_t cinstPeak() const {
        std::uint32_t peak = 0;
        for (const auto& p : pictures) peak = std::max(peak, p.cinstPeak);
        return peak;
    }
    std::uint32_t levelPeak() const {
        std::uint32_t peak = 0;
        for (const auto& p : pictures) peak = std::max(peak, p.levelPeak);
        return peak;
    }
    std::uint32_t latePackets(std::size_t from = 0) const {
        std::uint32_t late = 0;
        for (std::size_t i = from; i < pictures.size(); ++i) late += pictures[i].late;
        return late;
    }
};

struct Stall {
    std::int64_t atNs;        // the first step at or after this...
    std::int64_t durationNs;  // ...comes this much later
};

struct Thread {
    std::int64_t startNs = 0;                // when it first asks; 0: the first picture's send start
    std::int64_t sleepLateNs = 21'000;       // every sleep ends this late (the median here)
    std::vector<Stall> lateWakeUps;          // the first sleep to end at or after `atNs` ends this much later
    std::int64_t sendNs = 4'000;             // a send's own cost
    std::int64_t perPacketNs = 300;          // and each packet's
    std::vector<Stall> stalls;
    std::vector<std::int64_t> audioDueNs;    // audio packets to send beside the video
};

// Sends `pictures` pictures from picture index `firstPicture` as the
// scheduler says, on a made-up clock, and judges every send by the model.
Judged SendAll(const PacingPlan& plan, std::int64_t firstPicture, int pictures, Thread thread) {
    const st2110_21::ModelNumbers& model = plan.model;
    SendScheduler scheduler(plan);
    std::vector<std::int64_t> firstReads;
    for (int i = 0; i < pictures; ++i) {
        firstReads.push_back(st2110_21::FirstReadNs(model, firstPicture + i, plan.troS));
        scheduler.AddPicture(firstReads.back());
    }
    for (const std::int64_t due : thread.audioDueNs) scheduler.AddTimed(SendStream::kAudio, due);
    std::size_t audioSent = 0;

    st2110_21::NetworkBucket bucket(model.tDrainS);
    st2110_21::ReceiverBuffer buffer(model);
    Judged judged;
    judged.pictures.resize(static_cast<std::size_t>(pictures));
    std::int64_t now = thread.startNs != 0 ? thread.startNs : firstReads[0] - plan.leadNs;
    auto stall = [&] {
        for (Stall& s : thread.stalls) {
            if (s.durationNs > 0 && now >= s.atNs) {
                now += s.durationNs;
                s.durationNs = 0;
            }
        }
    };
    std::uint64_t expectedPicture = 0;
    std::uint32_t expectedPacket = 0;
    for (int steps = 0; steps < 10'000'000; ++steps) {
        stall();
        const SendStep step = scheduler.Next(now);
        if (step.count > 0) {
            const std::int64_t call = now;
            now += thread.sendNs + thread.perPacketNs * step.count;
            if (step.stream == SendStream::kVideo) {
                // In RTP order: every packet of a picture before the next.
                EXPECT_EQ(step.picture, expectedPicture);
                EXPECT_EQ(step.first, expectedPacket);
                PictureJudged& p = judged.pictures[step.picture];
                if (step.first == 0) buffer.StartPicture(firstReads[step.picture]);
                for (std::uint32_t i = 0; i < step.count; ++i) {
                    p.cinstPeak = std::max(p.cinstPeak, bucket.Arrive(now));
                    const auto arrival = buffer.Arrive(now, step.first + i);
                    p.levelPeak = std::max(p.levelPeak, arrival.level);
                    if (arrival.lateNs > 0) ++p.late;
                    p.latestNs = std::max(p.latestNs, arrival.lateNs);
                }
                expectedPacket += step.count;
                if (expectedPacket == model.packetsPerPicture) {
                    ++expectedPicture;
                    expectedPacket = 0;
                }
            } else {
                EXPECT_EQ(step.stream, SendStream::kAudio);
                for (std::uint32_t i = 0; i < step.count; ++i)
                    judged.audioAfterDueNs.push_back(now - thread.audioDueNs[audioSent++]);
            }
            scheduler.Sent(step, call, now);
            continue;
        }
        if (step.wakeNs == kNeverNs) break;
        EXPECT_GT(step.wakeNs, now) << "a wait that does not wait";
        EXPECT_LE(step.sleepUntilNs, step.wakeNs);
        if (step.sleepUntilNs > now) {
            ++judged.wakeUps;
            now = step.sleepUntilNs + thread.sleepLateNs;
            for (Stall& late : thread.lateWakeUps) {
                if (late.durationNs > 0 && now >= late.atNs) {
                    now += late.durationNs;
                    late.durationNs = 0;
                }
            }
            scheduler.WokeLate(now - step.sleepUntilNs);
        }
        now = std::max(now, step.wakeNs);  // spun the rest
    }
    EXPECT_EQ(expectedPicture, static_cast<std::uint64_t>(pictures)) << "pictures left unsent";
    EXPECT_EQ(audioSent, thread.audioDueNs.size()) << "audio packets left unsent";
    return judged;
}

// The picture index of a picture some way from the epoch, so times are as
// large as they are in play.
std::int64_t PictureNear2027(const PacingPlan& plan) {
    return 1'800'000'000LL * plan.model.tFrameS.denominator / plan.model.tFrameS.numerator;
}

TEST(PacingPlan, NumbersOfTheDeclaredTypeTable) {
    // From the model's numbers: the bucket kept one packet below CMAX, a
    // wake-up's burst as large as that, and a lead of 500 us where the
    // receiver buffer (VRX_FULL) takes it, else as many TRS as it leaves
    // room for beside a burst.
    struct Case {
        Format format;
        SenderType type;
        std::uint32_t packets, cmax, ceiling, vrxFull;
        std::int64_t leadNs;
    } cases[] = {
        {k1080p60, SenderType::kWide, 3240, 16, 15, 720, 500'000},
        {k1080p60, SenderType::kNarrow, 3240, 4, 3, 8, 19'753},      // 4 x TRS (4938.27 ns)
        {k1080p60Ten, SenderType::kWide, 4320, 16, 15, 864, 500'000},
        {k2160p50, SenderType::kWide, 15120, 35, 34, 2520, 500'000},
        {k1080i50, SenderType::kWide, 2160, 16, 15, 720, 500'000},
        {k1080i50, SenderType::kNarrow, 2160, 4, 3, 8, 35'555},      // 4 x 8888.9 ns
        {k576i50, SenderType::kWide, 576, 16, 15, 720, 500'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name);
        const PacingPlan plan = PlanOf(c.format, c.type);
        EXPECT_EQ(plan.model.packetsPerPicture, c.packets);
        EXPECT_EQ(plan.model.cmax, c.cmax);
        EXPECT_EQ(plan.bucketCeiling, c.ceiling);
        EXPECT_EQ(plan.burstPackets, c.ceiling);
        EXPECT_EQ(plan.model.vrxFull, c.vrxFull);
        EXPECT_EQ(plan.leadNs, c.leadNs);
        EXPECT_EQ(plan.picturesPerFrame, c.format.interlaced ? 2 : 1);
        // Every default read offset here comes after the lead: no TROFF.
        EXPECT_FALSE(plan.troffStated);
        EXPECT_EQ(plan.troS, plan.model.troDefaultS);
    }
}

TEST(PacingPlan, ReadsDueByAgreesWithTheModelsReadTimes) {
    for (const Format& f : {k1080p60, k720p5994, k1080i50}) {
        SCOPED_TRACE(f.name);
        const PacingPlan plan = PlanOf(f, SenderType::kWide);
        const std::int64_t first = st2110_21::FirstReadNs(plan.model, PictureNear2027(plan), plan.troS);
        EXPECT_EQ(ReadsDueBy(plan.model, first, first - 1), 0u);
        for (std::uint32_t p : {0u, 1u, 2u, 1000u, plan.model.packetsPerPicture - 1}) {
            const std::int64_t read = st2110_21::ReadTimeNs(plan.model, first, p);
            EXPECT_EQ(ReadsDueBy(plan.model, first, read), p + 1) << p;
            EXPECT_EQ(ReadsDueBy(plan.model, first, read - 1), p) << p;
        }
        EXPECT_EQ(ReadsDueBy(plan.model, first, first + 1'000'000'000), plan.model.packetsPerPicture);
    }
}

TEST(PacingPlan, ASizeWithoutARasterIsPacedAsTheSmallestOfItsScanThatHoldsIt) {
    PacingPlan small, nominal;
    ASSERT_EQ(PlanPacing(SenderType::kWide, {64, 8, false, 50, 1}, 8, small), "");
    ASSERT_EQ(PlanPacing(SenderType::kWide, {1280, 720, false, 50, 1}, 8, nominal), "");
    EXPECT_EQ(small.model.troDefaultS, nominal.model.troDefaultS);
    EXPECT_EQ(small.model.trsS, nominal.model.trsS);
    ASSERT_EQ(PlanPacing(SenderType::kWide, {64, 8, true, 25, 1}, 8, small), "");
    ASSERT_EQ(PlanPacing(SenderType::kWide, {720, 480, true, 25, 1}, 8, nominal), "");
    EXPECT_EQ(small.model.troDefaultS, nominal.model.troDefaultS);
    // A rate the model refuses is refused, whatever the size.
    EXPECT_NE(PlanPacing(SenderType::kWide, {1920, 1080, false, 0, 1}, 3240, small), "");
    EXPECT_NE(PlanPacing(SenderType::kWide, {1920, 1080, false, 60, 1}, 0, small), "");
}

TEST(PacingPlan, AReadOffsetShorterThanTheLeadMovesTheReadsAndIsStated) {
    // 720p at 1000 Hz: the default offset (28 of 750 lines of 1 ms) is
    // 37 us, far below the lead the receiver buffer allows.
    PacingPlan plan;
    ASSERT_EQ(PlanPacing(SenderType::kWide, {1280, 720, false, 1000, 1}, 2880, plan), "");
    ASSERT_TRUE(plan.troffStated);
    EXPECT_GE(st2110_21::FloorNs(plan.troS), plan.leadNs);
    EXPECT_EQ(TroffMicroseconds(plan) * 1000, st2110_21::FloorNs(plan.troS));
    const Judged judged = SendAll(plan, 1000, 3, {});
    EXPECT_EQ(judged.latePackets(), 0u);
    EXPECT_LE(judged.levelPeak(), plan.model.vrxFull);
}

// Each case: a thread as this machine kind has it, with one fault; every
// picture must keep the declared type by the model (bucket within CMAX,
// receiver buffer within VRX_FULL, no packet after its read).
TEST(SendScheduler, KeepsTheTypeThroughLateWakeUpsAndStallsTable) {
    struct Case {
        const char* name;
        Format format;
        SenderType type;
        std::int64_t sleepLateNs;
        std::vector<Stall> stalls;  // from the first picture's first read
        std::vector<Stall> lateWakeUps = {};
    } cases[] = {
        {"steady", k1080p60, SenderType::kWide, 21'000, {}},
        {"steady 10-bit", k1080p60Ten, SenderType::kWide, 21'000, {}},
        {"steady 2160p", k2160p50, SenderType::kWide, 21'000, {}},
        {"steady 720p59.94", k720p5994, SenderType::kWide, 21'000, {}},
        {"steady narrow", k1080p60, SenderType::kNarrow, 21'000, {}},
        {"every wake-up 60 us late", k1080p60, SenderType::kWide, 60'000, {}},
        {"a wake-up 200 us late", k1080p60, SenderType::kWide, 21'000, {}, {{3'000'000, 200'000}}},
        {"wake-ups 200 us late four times a frame", k1080p60, SenderType::kWide, 21'000, {},
         {{1'000'000, 200'000}, {5'000'000, 200'000}, {9'000'000, 200'000}, {13'000'000, 200'000}}},
        {"a stall of 150 us", k1080p60, SenderType::kWide, 21'000, {{5'000'000, 150'000}}},
        {"a stall of 150 us, 2160p", k2160p50, SenderType::kWide, 21'000, {{5'000'000, 150'000}}},
        {"a stall of 450 us", k1080p60, SenderType::kWide, 21'000, {{8'000'000, 450'000}}},
        {"stalls of 150 us three times a frame", k1080p60, SenderType::kWide, 21'000,
         {{2'000'000, 150'000}, {7'000'000, 150'000}, {12'000'000, 150'000}, {19'000'000, 150'000}}},
        {"a stall at the first packet", k1080p60, SenderType::kWide, 21'000, {{-1'000'000, 300'000}}},
        {"a stall between the fields", k1080i50, SenderType::kWide, 21'000, {{18'500'000, 400'000}}},
        {"a stall in the second field", k1080i50, SenderType::kWide, 21'000, {{25'000'000, 300'000}}},
        {"576i50 with a stall", k576i50, SenderType::kWide, 21'000, {{10'000'000, 300'000}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.format.name) + ": " + c.name);
        const PacingPlan plan = PlanOf(c.format, c.type);
        const std::int64_t firstPicture = PictureNear2027(plan);
        const std::int64_t firstRead = st2110_21::FirstReadNs(plan.model, firstPicture, plan.troS);
        Thread thread;
        thread.sleepLateNs = c.sleepLateNs;
        for (Stall s : c.stalls) thread.stalls.push_back({firstRead + s.atNs, s.durationNs});
        for (Stall s : c.lateWakeUps) thread.lateWakeUps.push_back({firstRead + s.atNs, s.durationNs});
        const Judged judged = SendAll(plan, firstPicture, 4, thread);
        EXPECT_LE(judged.cinstPeak(), plan.model.cmax);
        EXPECT_LE(judged.levelPeak(), plan.model.vrxFull);
        EXPECT_EQ(judged.latePackets(), 0u);
        // Few sleeps: about one a burst (narrow spins: its lead is shorter
        // than a wake-up's lateness).
        const std::uint32_t bursts = 4 * plan.model.packetsPerPicture / plan.burstPackets;
        EXPECT_LE(judged.wakeUps, bursts + bursts / 4 + 8);
        // Where a burst's time leaves room for a sleep, the thread sleeps.
        const std::int64_t gapNs = st2110_21::FloorNs({plan.model.trsS.numerator * plan.burstPackets,
                                                       plan.model.trsS.denominator}) -
                                   thread.sendNs - thread.perPacketNs * plan.burstPackets - c.sleepLateNs;
        if (c.type == SenderType::kWide && c.stalls.empty() && c.lateWakeUps.empty() && gapNs > 30'000) {
            EXPECT_GE(judged.wakeUps, bursts * 3 / 4) << "sleeps are spun";
        }
    }
}

TEST(SendScheduler, NarrowHasNoRoomForAStallAndCatchesUpWithinTheBucket) {
    // A narrow receiver buffers 8 packets, about 40 us at 1080p60: a stall of
    // 150 us makes packets late. They must go at the drain's pace, never
    // over CMAX, and the picture after the stall must be on time again.
    const PacingPlan plan = PlanOf(k1080p60, SenderType::kNarrow);
    const std::int64_t firstPicture = PictureNear2027(plan);
    const std::int64_t firstRead = st2110_21::FirstReadNs(plan.model, firstPicture, plan.troS);
    Thread thread;
    thread.stalls = {{firstRead + 5'000'000, 150'000}};
    const Judged judged = SendAll(plan, firstPicture, 3, thread);
    EXPECT_LE(judged.cinstPeak(), plan.model.cmax);
    EXPECT_LE(judged.levelPeak(), plan.model.vrxFull);
    EXPECT_GT(judged.pictures[0].late, 0u);
    EXPECT_LE(judged.pictures[0].latestNs, 150'000 + 50'000);
    EXPECT_EQ(judged.latePackets(1), 0u);
}

TEST(SendScheduler, CatchesUpAfterALateFrameAtTheDrainsPace) {
    // The thread first asks 2 ms after the first picture's reads began (a
    // frame taken late): those packets are late, the bucket still never
    // holds more than CMAX, and within two pictures every packet is on time.
    for (const SenderType type : {SenderType::kWide, SenderType::kNarrow}) {
        SCOPED_TRACE(st2110_21::SenderTypeName(type));
        const PacingPlan plan = PlanOf(k1080p60, type);
        const std::int64_t firstPicture = PictureNear2027(plan);
        Thread thread;
        thread.startNs = st2110_21::FirstReadNs(plan.model, firstPicture, plan.troS) + 2'000'000;
        const Judged judged = SendAll(plan, firstPicture, 4, thread);
        EXPECT_LE(judged.cinstPeak(), plan.model.cmax);
        EXPECT_LE(judged.levelPeak(), plan.model.vrxFull);
        EXPECT_GT(judged.pictures[0].late, 0u);
        EXPECT_LE(judged.pictures[0].latestNs, 2'000'000 + 50'000);
        EXPECT_EQ(judged.latePackets(2), 0u);
    }
}

TEST(SendScheduler, AudioLeavesAtItsDueTimesBesideTheVideo) {
    // 1 ms packets across two pictures: each leaves after its due time and
    // at most the wait for a video wake-up (100 us) and a sleep's lateness
    // later; the video keeps its type.
    const PacingPlan plan = PlanOf(k1080p60, SenderType::kWide);
    const std::int64_t firstPicture = PictureNear2027(plan);
    const std::int64_t start = st2110_21::AlignmentNs(plan.model, firstPicture);
    Thread thread;
    for (int i = 0; i < 33; ++i) thread.audioDueNs.push_back(start + 333'333 + i * 1'000'000);
    const Judged judged = SendAll(plan, firstPicture, 2, thread);
    ASSERT_EQ(judged.audioAfterDueNs.size(), 33u);
    for (const std::int64_t after : judged.audioAfterDueNs) {
        EXPECT_GE(after, 0);
        EXPECT_LE(after, 100'000 + thread.sleepLateNs + thread.sendNs + 20 * thread.perPacketNs);
    }
    EXPECT_EQ(judged.latePackets(), 0u);
    EXPECT_LE(judged.cinstPeak(), plan.model.cmax);

    // With no video left, audio alone: each at its time, after one sleep.
    SendScheduler audioOnly(plan);
    audioOnly.AddTimed(SendStream::kAudio, start + 1'000'000);
    SendStep step = audioOnly.Next(start);
    EXPECT_EQ(step.count, 0u);
    EXPECT_EQ(step.wakeNs, start + 1'000'000);
    EXPECT_EQ(step.sleepUntilNs, start + 1'000'000);
    step = audioOnly.Next(start + 1'000'000);
    EXPECT_EQ(step.stream, SendStream::kAudio);
    EXPECT_EQ(step.count, 1u);
    audioOnly.Sent(step, start + 1'000'000, start + 1'000'000);
    EXPECT_EQ(audioOnly.Next(start + 1'000'000).wakeNs, kNeverNs);
}

TEST(TypeCheck, JudgesPicturesAsTheModelDoes) {
    const PacingPlan plan = PlanOf(k1080p60, SenderType::kWide);
    const std::int64_t firstPicture = PictureNear2027(plan);
    const std::int64_t firstRead = st2110_21::FirstReadNs(plan.model, firstPicture, plan.troS);
    const std::uint32_t n = plan.model.packetsPerPicture;
    // Each packet exactly at its read: within the type.
    {
        TypeCheck check(plan);
        for (std::uint32_t p = 0; p < n; ++p) check.Sent(firstRead, p, 1, st2110_21::ReadTimeNs(plan.model, firstRead, p));
        ASSERT_TRUE(check.PictureComplete());
        EXPECT_TRUE(check.Current().WithinType(plan.model));
        EXPECT_EQ(check.Current().latePackets, 0u);
    }
    // One packet a nanosecond after its read: late, and so outside.
    {
        TypeCheck check(plan);
        for (std::uint32_t p = 0; p < n; ++p)
            check.Sent(firstRead, p, 1, st2110_21::ReadTimeNs(plan.model, firstRead, p) + (p == 100 ? 1 : 0));
        EXPECT_EQ(check.Current().latePackets, 1u);
        EXPECT_EQ(check.Current().latestNs, 1);
        EXPECT_FALSE(check.Current().WithinType(plan.model));
    }
    // CMAX + 1 packets in one send: over CMAX.
    {
        TypeCheck check(plan);
        check.Sent(firstRead, 0, plan.model.cmax + 1, firstRead - plan.leadNs);
        EXPECT_EQ(check.Current().cinstPeak, plan.model.cmax + 1);
        EXPECT_FALSE(check.Current().WithinType(plan.model));
        EXPECT_FALSE(check.PictureComplete());
    }
    // The whole picture early in bursts of CMAX: the receiver buffer
    // overflows.
    {
        TypeCheck check(plan);
        for (std::uint32_t p = 0; p < n; p += plan.model.cmax)
            check.Sent(firstRead, p, std::min(plan.model.cmax, n - p),
                       firstRead - 10'000'000 + CeilNsOf(plan.model.tDrainS, p));
        EXPECT_GT(check.Current().levelPeak, plan.model.vrxFull);
        EXPECT_FALSE(check.Current().WithinType(plan.model));
        EXPECT_TRUE(check.PictureComplete());
    }
}

}  // namespace
}  // namespace kestrum::st2110
