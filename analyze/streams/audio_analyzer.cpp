#include "analyze/streams/audio_analyzer.h"

#include <cstring>
#include <string>

#include "analyze/core/media_clock.h"

namespace kestrum::analyze {

AudioAnalyzer::AudioAnalyzer(const StreamDescription& description, const AnalysisContext& context)
    : StreamAnalyzer(description, context), table_(static_cast<std::int32_t>(description.clockRate)) {}

void AudioAnalyzer::OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) {
    const std::uint32_t channels = result_.description.channels;
    const std::uint32_t bytesPerSample = result_.description.sampleBits / 8;
    const std::uint32_t frameBytes = channels * bytesPerSample;
    if (frameBytes == 0 || packet.payload.size() % frameBytes != 0) {
        result_.AddFault(FaultKind::kBadPayload, arrivalTaiNs,
                         std::to_string(packet.payload.size()) + " bytes are not whole sample frames");
        return;
    }
    const auto frames = static_cast<std::uint32_t>(packet.payload.size() / frameBytes);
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

    samples16_.resize(std::size_t{frames} * channels * 2);
    for (std::size_t i = 0; i < std::size_t{frames} * channels; ++i) {
        const std::uint8_t* at = packet.payload.data() + i * bytesPerSample;
        const auto value = static_cast<std::int16_t>(at[0] << 8 | at[1]);
        std::memcpy(samples16_.data() + 2 * i, &value, 2);
    }
    const std::int64_t position = UnwrapTimestamp(packet.timestamp, arrivalTaiNs, result_.description.clockRate);
    JudgeTone(position, frames, arrivalTaiNs);
}

void AudioAnalyzer::JudgeTone(std::int64_t position, std::uint32_t sampleFrames, std::int64_t arrivalTaiNs) {
    signal_readers::ToneReading slice;
    signal_readers::ReadToneSlice(table_, samples16_.data(), sampleFrames,
                                  static_cast<std::int32_t>(result_.description.channels), slice);
    if (!slice.checked) return;
    if (!slice.channelsEqual && !channelsReported_) {
        channelsReported_ = true;
        result_.AddFault(FaultKind::kChannelsDiffer, arrivalTaiNs, "the channels do not carry the same tone");
    }
    if (slice.startPhase < 0 || !slice.isTone) {
        if (haveTone_) result_.AddFault(FaultKind::kToneBreak, arrivalTaiNs, "the samples are not the tone");
        haveTone_ = false;
        return;
    }
    const std::int32_t period = table_.Period();
    if (haveTone_) {
        // Where the tone should be at this packet's first sample, by its timestamp.
        const std::int64_t expected = ((expectedPhase_ + (position - nextPhaseAt_)) % period + period) % period;
        if (expected != slice.startPhase) {
            std::int64_t moved = ((slice.startPhase - expected) % period + period) % period;
            if (moved > period / 2) moved -= period;
            const std::int64_t size = moved > 0 ? moved : -moved;
            if (size <= 4)
                result_.AddFault(FaultKind::kAudioGap, arrivalTaiNs,
                                 std::to_string(size) + " sample frame(s) " + (moved > 0 ? "missing" : "doubled") +
                                     " in the tone");
            else
                result_.AddFault(FaultKind::kToneBreak, arrivalTaiNs,
                                 "the tone jumps " + std::to_string(moved) + " samples");
        }
    }
    haveTone_ = true;
    expectedPhase_ = slice.nextPhase;
    nextPhaseAt_ = position + sampleFrames;
}

}  // namespace kestrum::analyze
