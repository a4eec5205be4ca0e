// The analyser's use of the shared ST 2110-21 model
// (outputs/common/st2110_21): the numbers of each sender type for a stream,
// in seconds for the reports, beside the exact ones the checkers run on;
// and where the virtual receiver's reads of a picture start.
//  - Epoch: as the standard's model reads, from each picture's alignment
//    point on the PTP timescale plus TRO (TROFF, or the default). Right for
//    a capture next to a PTP-locked sender, on a clock locked to the same
//    grandmaster: a sender that is uniformly late fails.
//  - Far end: after a chain the path's delay is unknown, and no software
//    sender starts every picture to the nanosecond. The receiver reads a
//    picture from its first packet's arrival, and how much later than the
//    earliest picture's that packet came is judged against what a receiver
//    can wait (FirstLateLimit).
#pragma once

#include <cstdint>
#include <string>

#include "outputs/common/st2110_21/st2110_21_model.h"

namespace kestrum::analyze {

using st2110_21::kSenderTypes;
using st2110_21::NetworkBucket;
using st2110_21::ReceiverBuffer;
using st2110_21::SenderType;
using st2110_21::SenderTypeName;

enum class ReadSchedule { kAuto, kEpoch, kFarEnd };
const char* ReadScheduleName(ReadSchedule schedule);  // "auto", "epoch", "far-end"
// From a command line's word; false when it names none.
bool ReadScheduleFromName(const std::string& name, ReadSchedule& schedule);

struct PictureTiming {
    std::uint32_t rateNumerator = 25;  // frames per second as a fraction
    std::uint32_t rateDenominator = 1;
    std::uint32_t activeLines = 1080;  // of the frame
    bool interlaced = false;
    std::uint32_t packetsPerPicture = 0;  // NPACKETS (of a field when interlaced)
    std::uint32_t width = 1920;
};

struct ModelLimits {
    st2110_21::ModelNumbers numbers;  // exact: what the checkers run on
    // The same in seconds, for the reports.
    double tFrameS = 0;  // picture period: the frame's, or the field's when interlaced
    double rActive = 1;
    double trsS = 0;  // time between the reads of two packets
    double troDefaultS = 0;
    double tDrainS = 0;
    std::uint32_t cmax = 0;
    std::uint32_t vrxFull = 0;
    double firstLateS = 0;  // FirstLateLimit with the default TRO
};

// The limits of `type`; empty when they are known, otherwise why the
// stream has no ST 2110-21 model (and `limits` is left as it was).
std::string LimitsFor(SenderType type, const PictureTiming& timing, ModelLimits& limits);

// The far-end model's most a picture's first packet may come after the
// earliest picture's (relative to their pictures' times): no more than TRO,
// since the earliest bounds the path's delay from above and the receiver
// reads TRO after the picture's time; and no more than VRX_FULL x TRS, the
// wait a receiver's buffer covers while it holds the packets of the
// pictures that came on time.
double FirstLateLimit(const ModelLimits& limits, double troS);

// Seconds of an exact time, for the reports.
double Seconds(st2110_21::Fraction seconds);

}  // namespace kestrum::analyze
