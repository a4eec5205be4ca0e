#include "outputs/st2110/pacing/pacing_plan.h"

#include <algorithm>
#include <numeric>
#include <span>

namespace kestrum::st2110 {
namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// The p99 of how late a wake-up from clock_nanosleep ends here (30 to 60 us).
constexpr std::int64_t kWakeAllowanceNs = 60'000;

// The active line counts ST 2110-21 gives a read schedule for, smallest
// first, by scan: a picture of another size is paced as the first of its
// scan that holds it (else the largest).
constexpr std::uint32_t kProgressiveLines[] = {720, 1080, 2160, 4320};
constexpr std::uint32_t kInterlacedLines[] = {480, 486, 576, 1080};

Wide CeilDivide(Wide numerator, Wide denominator) {
    const Wide quotient = numerator / denominator;
    return quotient * denominator < numerator ? quotient + 1 : quotient;
}

std::string ModelOfPicture(st2110_21::SenderType type, const st2110_21::Raster& raster, std::uint32_t packets,
                           st2110_21::ModelNumbers& out) {
    const std::string own = st2110_21::ModelFor(type, raster, packets, out);
    if (own.empty()) return own;
    std::string fallback = own;
    for (const std::uint32_t lines : raster.interlaced ? std::span<const std::uint32_t>(kInterlacedLines)
                                                       : std::span<const std::uint32_t>(kProgressiveLines)) {
        st2110_21::Raster standard = raster;
        standard.activeLines = lines;
        st2110_21::ModelNumbers numbers;
        if (!st2110_21::ModelFor(type, standard, packets, numbers).empty()) continue;
        out = numbers;
        fallback.clear();
        if (lines >= raster.activeLines) break;
    }
    return fallback;
}

}  // namespace

std::int64_t CeilNsOf(st2110_21::Fraction seconds, std::int64_t count) {
    return static_cast<std::int64_t>(
        CeilDivide(Wide{seconds.numerator} * count * kNsPerSecond, Wide{seconds.denominator}));
}

std::uint32_t ReadsDueBy(const st2110_21::ModelNumbers& model, std::int64_t firstReadNs, std::int64_t atNs) {
    // Packet q is read at firstRead + floor(q x TRS), so it is due by `at`
    // when q x TRS < at - firstRead + 1.
    if (atNs < firstReadNs) return 0;
    const Wide since = Wide{atNs} - firstReadNs + 1;
    const Wide due = CeilDivide(since * model.trsS.denominator, Wide{model.trsS.numerator} * kNsPerSecond);
    return static_cast<std::uint32_t>(std::min<Wide>(due, model.packetsPerPicture));
}

std::string PlanPacing(st2110_21::SenderType type, const st2110_21::Raster& raster, std::uint32_t packetsPerPicture,
                       PacingPlan& out) {
    PacingPlan plan;
    plan.type = type;
    if (std::string why = ModelOfPicture(type, raster, packetsPerPicture, plan.model); !why.empty()) return why;
    plan.picturesPerFrame = raster.interlaced ? 2 : 1;
    plan.bucketCeiling = std::max<std::uint32_t>(1, plan.model.cmax - 1);
    plan.burstPackets = plan.bucketCeiling;
    plan.leastSendPackets = (plan.bucketCeiling + 1) / 2;
    // A burst that leaves `lead` before the read of its first packet puts up
    // to lead / TRS + burst + 1 packets in the receiver's buffer.
    const std::int64_t roomPackets =
        std::max<std::int64_t>(0, std::int64_t{plan.model.vrxFull} - plan.burstPackets - 1);
    const std::int64_t leadRoomNs = CeilNsOf(plan.model.trsS, roomPackets) - 1;
    plan.leadNs = std::clamp<std::int64_t>(leadRoomNs, 0, kWantedLeadNs);
    // No packet before its picture's alignment point: where the default
    // first read comes sooner than the lead, the reads start later and the
    // SDP says so (TROFF, whole microseconds).
    plan.troS = plan.model.troDefaultS;
    if (st2110_21::FloorNs(plan.troS) < plan.leadNs) {
        const std::int64_t us = (plan.leadNs + 999) / 1000;
        const std::int64_t divisor = std::gcd(us, std::int64_t{1'000'000});
        plan.troS = {us / divisor, 1'000'000 / divisor};
        plan.troffStated = true;
    }
    plan.wakeAllowanceNs = kWakeAllowanceNs;
    out = plan;
    return {};
}

std::uint32_t TroffMicroseconds(const PacingPlan& plan) {
    return static_cast<std::uint32_t>((st2110_21::FloorNs(plan.troS) + 500) / 1000);
}

}  // namespace kestrum::st2110
