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
    void Finish(std::int64_t endTaiNs) override;

private:
    void OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) override;
    // Whether the timestamps' step shows sample frames of another size than
    // the SDP's channels and depth (then said once).
    bool Misfits(const RtpPacket& packet, std::size_t payloadBytes, std::int64_t arrivalTaiNs);

    ToneFollower tone_;
    std::unique_ptr<AvAlignment> av_;
    bool haveNext_ = false;
    std::uint32_t nextTimestamp_ = 0;
    bool stepChecked_ = false;
    std::uint16_t lastSequence_ = 0;
    std::uint32_t lastTimestamp_ = 0;
    std::size_t lastPayloadBytes_ = 0;
    std::int64_t heldAtNs_ = -1;       // arrival of the silence the tone broke into
    std::int64_t firstToneAtNs_ = -1;  // arrival of the tone's first packet
    std::vector<std::uint8_t> samples16_;  // the top 16 bits of each sample, host order
};

}  // namespace kestrum::analyze
