#include "analyze/core/st2110_21.h"

#include <algorithm>
#include <cmath>

namespace kestrum::analyze {
namespace {

constexpr double kBeta = 1.1;

// Lines between the frame's alignment point and its first active line that
// the default offset allows, per raster (frame of 1125 lines: 43, field: 22;
// 750 lines: 28). Other rasters take the 1125-line share.
double TroDefaultShare(std::uint32_t totalLines, bool interlaced) {
    if (totalLines == 750) return 28.0 / 750.0;
    if (interlaced) return 22.0 / 1125.0;
    return 43.0 / 1125.0;
}

// A count from a double, held within what the counters take (capture times
// may go backwards, and an SDP may name absurd rates).
std::uint32_t Count(double value) {
    constexpr double kMost = 1e9;
    return static_cast<std::uint32_t>(std::clamp(value, 0.0, kMost));
}

std::uint32_t FloorAtLeast(std::uint32_t floorValue, double value) {
    return std::max(floorValue, Count(std::floor(value + 1e-9)));  // whole quotients stay whole
}

}  // namespace

const char* SenderTypeName(SenderType type) {
    switch (type) {
    case SenderType::kNarrow: return "narrow";
    case SenderType::kNarrowLinear: return "narrow-linear";
    case SenderType::kWide: return "wide";
    }
    return "?";
}

std::uint32_t TotalLines(std::uint32_t activeLines) {
    switch (activeLines) {
    case 2160: return 2250;
    case 1080: return 1125;
    case 720: return 750;
    case 576: return 625;
    case 480:
    case 486: return 525;
    default: return activeLines + (activeLines * 45 + 1079) / 1080;
    }
}

ModelLimits LimitsFor(SenderType type, const PictureTiming& timing) {
    ModelLimits limits;
    if (timing.rateNumerator == 0 || timing.packetsPerPicture == 0) return limits;
    const double frameS = static_cast<double>(timing.rateDenominator) / timing.rateNumerator;
    limits.tFrameS = timing.interlaced ? frameS / 2.0 : frameS;
    const std::uint32_t total = TotalLines(timing.activeLines);
    const bool linear = type == SenderType::kNarrowLinear;
    limits.rActive = linear ? 1.0 : static_cast<double>(timing.activeLines) / total;
    const double n = timing.packetsPerPicture;
    limits.trsS = limits.tFrameS * limits.rActive / n;
    limits.troDefaultS = TroDefaultShare(total, timing.interlaced) * limits.tFrameS;
    limits.tDrainS = limits.tFrameS / n / kBeta;
    if (type == SenderType::kWide) {
        limits.cmax = FloorAtLeast(16, n / (21600.0 * limits.rActive * limits.tFrameS));
        limits.vrxFull = FloorAtLeast(720, n / (300.0 * limits.tFrameS));
    } else {
        limits.cmax = FloorAtLeast(4, n / (43200.0 * limits.rActive * limits.tFrameS));
        limits.vrxFull = FloorAtLeast(8, n / (27000.0 * limits.tFrameS));
    }
    limits.firstLateS = FirstLateLimit(limits, limits.troDefaultS);
    return limits;
}

double FirstLateLimit(const ModelLimits& limits, double troS) {
    return std::min(troS, limits.vrxFull * limits.trsS);
}

std::uint32_t NetworkBucket::Arrive(double arrivalS) {
    emptyAtS_ = std::max(emptyAtS_, arrivalS) + tDrainS_;
    return Count(std::ceil((emptyAtS_ - arrivalS) / tDrainS_ - 1e-9));
}

void ReceiverBuffer::StartPicture(double firstReadS) {
    firstReadS_ = firstReadS;
    arrived_ = 0;
}

std::uint32_t ReceiverBuffer::Arrive(double arrivalS, std::uint32_t position, bool& late) {
    // Packet k (from 0) is read at firstRead + k x TRS.
    const double readS = firstReadS_ + position * trsS_;
    // Times are whole nanoseconds on both sides (the capture's and the
    // picture's): a packet is late only beyond that rounding.
    constexpr double kRoundingS = 1e-8;
    late = arrivalS > readS + kRoundingS;
    ++arrived_;
    // Turns passed so far, of at most the picture's packets; the packets
    // from this one's place back that are not yet read are in the buffer.
    const double places = position + 1.0;
    double reads = std::floor((arrivalS - firstReadS_) / trsS_) + 1.0;
    reads = std::clamp(reads, 0.0, std::min(places, static_cast<double>(packets_)));
    return std::min(arrived_, Count(places - reads));
}

}  // namespace kestrum::analyze
