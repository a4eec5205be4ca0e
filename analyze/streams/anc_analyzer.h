// Ancillary data (SMPTE ST 2110-40, RFC 8331): the keep-alives, decoded by
// the shared keep-alive reader. One is due every 1000 pictures (500 frames
// when interlaced), their message numbers count up by one, and the UTC time
// each carries against its picture's time and its arrival splits the delay
// into the generator's lead (its feed delay) and the chain's. None is
// missing before its cadence has come round within the signal's span.
#pragma once

#include "analyze/streams/stream_analyzer.h"

namespace kestrum::analyze {

class AncAnalyzer : public StreamAnalyzer {
public:
    AncAnalyzer(const StreamDescription& description, const AnalysisContext& context);
    void Finish(std::int64_t endTaiNs) override;

private:
    void OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) override;
    void KeepAlive(std::uint8_t number, std::int64_t ticks, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs,
                   std::int64_t carriedUtcNs);
    double IntervalTicks() const;

    bool have_ = false;
    std::uint8_t lastNumber_ = 0;
    std::int64_t lastTicks_ = 0;
    std::int64_t lastArrivalTaiNs_ = 0;
    std::int64_t firstKeepAliveNs_ = -1;  // arrival
};

// Seconds between the Unix epoch and the SCTE 104 time epoch (1980-01-06 UTC).
inline constexpr std::int64_t kScte104EpochUnixS = 315964800;

}  // namespace kestrum::analyze
