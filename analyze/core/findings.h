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
    kWrongPayloadType,
    kSdpMismatch,
    kNothingJudged,
};
inline constexpr int kFaultKinds = static_cast<int>(FaultKind::kNothingJudged) + 1;

// A short name for text and JSON ("lost-packet", "burst-above-cmax", ...).
const char* FaultName(FaultKind kind);

struct Fault {
    FaultKind kind = FaultKind::kLostPacket;
    std::int64_t arrivalNs = 0;  // TAI
    std::string detail;
};

// What of a stream's signal was judged (found the signal or not), and what
// was only counted: the black pictures and the silence before the signal's
// first frame and after its last (a playout's start-up and end gaps) carry
// nothing to judge.
struct Coverage {
    std::uint64_t judged = 0;
    std::uint64_t before = 0;
    std::uint64_t after = 0;
};

// Durations on a log scale, bounded whatever their count: 10 bins a decade
// from 0.1 us to 10 s (bin 0 holds everything shorter).
struct LogHistogram {
    static constexpr int kBins = 81;
    static double BinStartS(int bin);  // the lower edge
    void Add(double seconds);
    std::uint64_t bins[kBins] = {};
    std::uint64_t count = 0;
};

// A value over time, for the plots, in a bounded count of points: each
// point stands for the values offered from its time to the next point's,
// with the most and the least of them, so thinning hides no peak.
struct Series {
    std::vector<double> timesS;  // from the capture's first packet
    std::vector<double> values;  // the most
    std::vector<double> lows;    // the least
    void Add(double timeS, double value);

private:
    std::uint32_t every_ = 1;
    std::uint64_t offered_ = 0;
};

}  // namespace kestrum::analyze
