// What the analyser finds: faults with the time they were seen, and the
// numbers each stream's summary and plots are made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::analyze {

enum class FaultKind {
    kLostPacket,
    kDuplicatePacket,
    kReorderedPacket,
    kPacketTooLarge,
    kBurstAboveCmax,
    kReceiverOverflow,
    kReceiverUnderrun,
    kOffEpoch,
    kCadenceBreak,
    kPictureIncomplete,
    kPictureRepeated,
    kPictureSkipped,
    kPictureOutOfOrder,
    kWrongLevels,
    kAudioGap,
    kToneBreak,
    kChannelsDiffer,
    kAvMisaligned,
    kKeepAliveMissing,
    kKeepAliveNumber,
    kKeepAliveInvalid,
    kBadPayload,
    kStreamMissing,
    kFileIncomplete,  // a file its writer never finished (a pipeline error, a killed writer)
};

// A short name for text and JSON ("lost-packet", "burst-above-cmax", ...).
const char* FaultName(FaultKind kind);

struct Fault {
    FaultKind kind = FaultKind::kLostPacket;
    std::int64_t arrivalNs = 0;  // TAI
    std::string detail;
};

// A value over time, for the plots (thinned to a bounded count of points).
struct Series {
    std::vector<double> timesS;  // from the capture's first packet
    std::vector<double> values;
    void Add(double timeS, double value);

private:
    std::uint32_t every_ = 1;
    std::uint64_t offered_ = 0;
};

}  // namespace kestrum::analyze
