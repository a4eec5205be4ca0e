// Audio (SMPTE ST 2110-30): the samples put back in order from their
// packets, their timestamps' continuity, and the tone followed sample by
// sample with the shared tone reader.
#pragma once

#include <memory>
#include <vector>

#include "analyze/core/av_alignment.h"

#include "analyze/streams/stream_analyzer.h"
#include "analyze/core/signal_follow.h"

namespace kestrum::analyze {

class AudioAnalyzer : public StreamAnalyzer {
public:
    AudioAnalyzer(const StreamDescription& description, const AnalysisContext& context);
    // The tone's phase judged against the pictures of `video`, which hands
    // its frames to the alignment this returns.
    AvAlignment& AlignWith(const StreamDescription& video);

private:
    void OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) override;

    ToneFollower tone_;
    std::unique_ptr<AvAlignment> av_;
    bool haveNext_ = false;
    std::uint32_t nextTimestamp_ = 0;
    std::vector<std::uint8_t> samples16_;  // the top 16 bits of each sample, host order
};

}  // namespace kestrum::analyze
