#include "analyze/streams/stream_result.h"

#include <cmath>

namespace kestrum::analyze {

void Spread::Add(double value) {
    ++count;
    if (value < min) min = value;
    if (value > max) max = value;
    sum += value;
    sumSquares += value * value;
}

double Spread::Deviation() const {
    if (count < 2) return 0;
    const double mean = Mean();
    const double variance = sumSquares / count - mean * mean;
    return variance > 0 ? std::sqrt(variance) : 0;
}

std::string StreamResult::TimingVerdict() const {
    if (!modelsRun) return "not measured";
    for (SenderType type : {SenderType::kNarrow, SenderType::kNarrowLinear, SenderType::kWide})
        if (types[static_cast<int>(type)].Passes()) return SenderTypeName(type);
    return "none";
}

Fault* StreamResult::AddFault(FaultKind kind, std::int64_t arrivalNs, std::string detail) {
    constexpr std::size_t kKeptFaults = 10000;
    ++faultCounts[static_cast<int>(kind)];
    if (faults.size() >= kKeptFaults) {
        ++faultsLeftOut;
        return nullptr;
    }
    faults.push_back(Fault{kind, arrivalNs, std::move(detail)});
    return &faults.back();
}

bool StreamResult::AnythingJudged() const {
    switch (description.essence) {
    case Essence::kVideo: return pictureCoverage.judged > 0;
    case Essence::kAudio: return sampleCoverage.judged > 0;
    case Essence::kAncillary:  // a keep-alive that fails its checks was judged too
        return keepAlives > 0 || faultCounts[static_cast<int>(FaultKind::kKeepAliveInvalid)] > 0;
    }
    return false;
}

void StreamResult::Conclude(std::int64_t atNs) {
    // A stream of the network with no packet is `stream-missing`; a file
    // without a picture or a sample (a full disk leaves them so) is judged
    // here. Ancillary data may have had nothing due.
    const bool file = description.port == 0;
    if ((packets == 0 && !(file && description.essence != Essence::kAncillary)) || AnythingJudged() ||
        !notJudged.empty())
        return;
    // Ancillary packets with no keep-alive due yet (empty ones, sent a field
    // or frame) carry nothing to judge.
    if (description.essence == Essence::kAncillary && !keepAliveNote.empty()) return;
    if (faultCounts[static_cast<int>(FaultKind::kSdpMismatch)] > 0 ||
        faultCounts[static_cast<int>(FaultKind::kNothingJudged)] > 0)
        return;
    std::string why;
    switch (description.essence) {
    case Essence::kVideo:
        if (pictures == 0)
            why = file ? "the file holds no picture"
                       : "no whole picture: " + std::to_string(packets) + " packets and no RTP marker bit to end a picture";
        else if (pictureCoverage.before + pictureCoverage.after == pictures)
            why = "every one of the " + std::to_string(pictures) + " pictures is black: the signal never began";
        else
            why = "no picture of the " + std::to_string(pictures) + " carries the wipe";
        break;
    case Essence::kAudio:
        why = sampleFrames == 0 ? std::string(file ? "the file holds no sample" : "no sample arrived")
              : sampleCoverage.before + sampleCoverage.after == sampleFrames
                  ? "the " + std::to_string(sampleFrames) + " sample frames are silence throughout"
                  : "none of the " + std::to_string(sampleFrames) + " sample frames is the tone";
        break;
    case Essence::kAncillary:
        why = "none of the " + std::to_string(packets) + " ancillary packets carries a keep-alive";
        break;
    }
    AddFault(FaultKind::kNothingJudged, atNs, why);
}

}  // namespace kestrum::analyze
