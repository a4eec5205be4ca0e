// How an opened output paces its video, computed once at Open from the ST
// 2110-21 model of the sender type it declares: the model's numbers on the
// raster, the receiver's read offset (TRO, or a TROFF the SDP states), and
// how far ahead of the receiver's reads the packets leave.
//
// The lead: a receiver buffers up to VRX_FULL packets that came early, so
// the packets leave `leadNs` before their reads. A stall of the send thread
// (a wake-up that ends late, a send the kernel holds) then eats into the
// lead before any packet is late; afterwards the sender catches up at the
// network bucket's drain, which is faster than the reads (TDRAIN < TRS).
#pragma once

#include <cstdint>
#include <string>

#include "outputs/common/st2110_21/st2110_21_model.h"

namespace kestrum::st2110 {

struct PacingPlan {
    st2110_21::SenderType type = st2110_21::SenderType::kWide;
    st2110_21::ModelNumbers model;  // of the declared type on the raster paced by
    std::int32_t picturesPerFrame = 1;  // 2 when interlaced: a picture is a field
    // From a picture's alignment point to the receiver's first read: the
    // model's TRO default, or later when the lead needs more (troffStated).
    st2110_21::Fraction troS;
    bool troffStated = false;
    std::int64_t leadNs = 0;  // packets leave this long before their reads
    // A wake-up that keeps the pace sends this many packets; the scheduler
    // keeps the network bucket at or below bucketCeiling (one packet below
    // CMAX: a receiver counts whole packets from its own arrival times).
    std::uint32_t burstPackets = 1;
    std::uint32_t bucketCeiling = 1;
    // The fewest packets a send waits for the bucket to take (half the
    // ceiling): a wake-up late by up to the other half's drain still sends
    // at the drain's pace.
    std::uint32_t leastSendPackets = 1;
    // A sleep may end this much late (the p99 of a wake-up here): a wait
    // whose next read is closer than that is spun, not slept.
    std::int64_t wakeAllowanceNs = 0;
};

// The lead wanted: stalls of 70 to 150 us and wake-ups up to 200 us late are
// what this machine kind shows under load.
inline constexpr std::int64_t kWantedLeadNs = 500'000;

// The plan for `packetsPerPicture` packets a picture of `raster` (the
// picture's own size and scan; a size no ST 2110-21 raster has, such as a
// test's 64x8, is paced as the smallest raster of its scan that holds it).
// Empty on success, else why not (the model's reason).
std::string PlanPacing(st2110_21::SenderType type, const st2110_21::Raster& raster, std::uint32_t packetsPerPicture,
                       PacingPlan& out);

// TROFF in whole microseconds, as the SDP states it (only when troffStated).
std::uint32_t TroffMicroseconds(const PacingPlan& plan);

// Whole nanoseconds of `count` times a time in seconds, rounded up.
std::int64_t CeilNsOf(st2110_21::Fraction seconds, std::int64_t count);

// Packets of a picture whose reads start at `firstReadNs` that the receiver
// reads at or before `atNs` (0 before the first read, at most NPACKETS), on
// the model's own rounding of each read time.
std::uint32_t ReadsDueBy(const st2110_21::ModelNumbers& model, std::int64_t firstReadNs, std::int64_t atNs);

}  // namespace kestrum::st2110
