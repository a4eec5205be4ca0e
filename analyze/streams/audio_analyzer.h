// Audio (SMPTE ST 2110-30): the samples put back in order from their
// packets, their timestamps' continuity, and the tone followed sample by
// sample with the shared tone reader.
#pragma once

#include <vector>

#include "analyze/streams/stream_analyzer.h"
#include "analyze/core/signal_follow.h"

namespace kestrum::analyze {

class AudioAnalyzer : public StreamAnalyzer {
public:
    AudioAnalyzer(const StreamDescription& description, const AnalysisContext& context);

private:
    void OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) override;

    ToneFollower tone_;
    bool haveNext_ = false;
    std::uint32_t nextTimestamp_ = 0;
    std::vector<std::uint8_t> samples16_;  // the top 16 bits of each sample, host order
};

}  // namespace kestrum::analyze
