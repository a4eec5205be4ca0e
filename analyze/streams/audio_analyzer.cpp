#include "analyze/streams/audio_analyzer.h"

#include <cstring>
#include <string>

#include "analyze/core/media_clock.h"

namespace kestrum::analyze {

AudioAnalyzer::AudioAnalyzer(const StreamDescription& description, const AnalysisContext& context)
    : StreamAnalyzer(description, context), tone_(static_cast<std::int32_t>(description.clockRate)) {}

AvAlignment& AudioAnalyzer::AlignWith(const StreamDescription& video) {
    av_ = std::make_unique<AvAlignment>(result_.description.clockRate, video.rateNumerator, video.rateDenominator,
                                        result_);
    return *av_;
}

void AudioAnalyzer::OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) {
    const std::uint32_t channels = result_.description.channels;
    const std::uint32_t bytesPerSample = result_.description.sampleBits / 8;
    const std::uint32_t frameBytes = channels * bytesPerSample;
    // A packet whose headers only were captured still counts its samples.
    const std::size_t payloadBytes = packet.payload.size() + (wireBytes_ - packet.whole.size());
    if (frameBytes == 0 || payloadBytes % frameBytes != 0) {
        result_.AddFault(FaultKind::kBadPayload, arrivalTaiNs,
                         std::to_string(payloadBytes) + " bytes are not whole sample frames");
        return;
    }
    const auto frames = static_cast<std::uint32_t>(payloadBytes / frameBytes);
    Latency(arrivalTaiNs, rtpTaiNs);
    result_.sampleFrames += frames;

    // Timestamps count sample frames: each packet continues the last one.
    if (haveNext_ && packet.timestamp != nextTimestamp_) {
        const auto skipped = static_cast<std::int32_t>(packet.timestamp - nextTimestamp_);
        if (result_.sequence.lost == 0 || skipped < 0)
            result_.AddFault(FaultKind::kAudioGap, arrivalTaiNs,
                             "timestamps " + std::string(skipped > 0 ? "skip " : "go back ") +
                                 std::to_string(skipped > 0 ? skipped : -skipped) + " sample frame(s)");
    }
    haveNext_ = true;
    nextTimestamp_ = packet.timestamp + frames;
    if (cut_) return;

    samples16_.resize(std::size_t{frames} * channels * 2);
    for (std::size_t i = 0; i < std::size_t{frames} * channels; ++i) {
        const std::uint8_t* at = packet.payload.data() + i * bytesPerSample;
        const auto value = static_cast<std::int16_t>(at[0] << 8 | at[1]);
        std::memcpy(samples16_.data() + 2 * i, &value, 2);
    }
    const std::int64_t position = UnwrapTimestamp(packet.timestamp, arrivalTaiNs, result_.description.clockRate);
    SignalEvent events[2];
    tone_.Next(position, samples16_.data(), frames, static_cast<std::int32_t>(channels), events[0], events[1]);
    for (SignalEvent& event : events)
        if (event.fault) result_.AddFault(event.kind, arrivalTaiNs, std::move(event.detail));
    if (av_) av_->Tone(tone_.LastSpan().from, tone_.LastSpan().frames, tone_.LastSpan().phase);
}

}  // namespace kestrum::analyze
