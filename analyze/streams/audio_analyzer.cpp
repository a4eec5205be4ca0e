/*
 * Checks an audio stream packet by packet: that its size fits the description, that its timestamp
 * continues the last one and that its samples carry the expected tone. OnPacket runs these in that
 * order, and a misfit or a headers-only packet stops before the tone. Events found on the way
 * become faults in result_. Finish then judges what only the end can tell, a silence still held
 * and a tone that began late, against the signal's span, which must therefore be set before it is
 * called.
 */
#include "analyze/streams/audio_analyzer.h"

#include <cstring>
#include <string>

#include "analyze/core/media_clock.h"

namespace kestrum::analyze {

AudioAnalyzer::AudioAnalyzer(const StreamDescription& description, const AnalysisContext& context)
    : StreamAnalyzer(description, context), tone_(static_cast<std::int32_t>(description.clockRate)) {}

// The returned reference stays owned by av_, so a second call would leave the first one dangling.
AvAlignment& AudioAnalyzer::AlignWith(const StreamDescription& video) {
    av_ = std::make_unique<AvAlignment>(result_.description.clockRate, video.rateNumerator, video.rateDenominator,
                                        result_);
    return *av_;
}

bool AudioAnalyzer::Misfits(const RtpPacket& packet, std::size_t payloadBytes, std::int64_t arrivalTaiNs) {
    const StreamDescription& d = result_.description;
    const std::uint32_t frameBytes = d.channels * (d.sampleBits / 8);
    // The zero test must stay first, as it keeps the remainder from dividing by zero. Two channels
    // of L24 take 6 bytes, so 288 bytes pass as 48 sample frames and 290 do not.
    if (frameBytes == 0 || payloadBytes % frameBytes != 0) {
        Mismatch(arrivalTaiNs, "packets of " + std::to_string(payloadBytes) +
                                   " bytes are not whole sample frames of the SDP's " + std::to_string(d.channels) +
                                   " channels of L" + std::to_string(d.sampleBits));
        return true;
    }
    // The first two packets in sequence: the timestamps count sample
    // frames, so their step says how large a sample frame is.
    if (!stepChecked_ && result_.packets > 1 && packet.sequence == static_cast<std::uint16_t>(lastSequence_ + 1)) {
        // Set whatever the outcome, so the step is compared only once. The cast to 16 bits in the
        // condition lets sequence number 0 follow 65535.
        stepChecked_ = true;
        const std::uint32_t step = packet.timestamp - lastTimestamp_;
        // With 6 bytes a sample frame, 576 bytes should advance the timestamp by 96. A step of 48
        // divides the payload evenly and means 12 bytes, so the description is wrong. A step that
        // does not divide it is no evidence of the layout and is left to the gap check in
        // OnPacket.
        if (step != lastPayloadBytes_ / frameBytes && step > 0 && step < 1u << 16 && lastPayloadBytes_ % step == 0 &&
            payloadBytes == lastPayloadBytes_) {
            Mismatch(arrivalTaiNs, "packets of " + std::to_string(lastPayloadBytes_) + " bytes advance the timestamp by " +
                                       std::to_string(step) + " sample frames: " +
                                       std::to_string(lastPayloadBytes_ / step) + " bytes a sample frame, where the SDP's " +
                                       std::to_string(d.channels) + " channels of L" + std::to_string(d.sampleBits) +
                                       " take " + std::to_string(frameBytes));
            return true;
        }
    }
    lastSequence_ = packet.sequence;
    lastTimestamp_ = packet.timestamp;
    lastPayloadBytes_ = payloadBytes;
    return false;
}

// The payload's true size is the captured part plus what the capture left out: 300 bytes on the
// wire with only the 12 header bytes kept still count as 288.
void AudioAnalyzer::OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) {
    // A packet whose headers only were captured still counts its samples.
    const std::size_t payloadBytes = packet.payload.size() + (wireBytes_ - packet.whole.size());
    // Passing this also guarantees that frameBytes is not zero and divides the payload exactly,
    // which the division below needs.
    if (mismatched_ || Misfits(packet, payloadBytes, arrivalTaiNs)) return;  // said once; the network checks go on
    const std::uint32_t channels = result_.description.channels;
    const std::uint32_t bytesPerSample = result_.description.sampleBits / 8;
    const std::uint32_t frameBytes = channels * bytesPerSample;
    const auto frames = static_cast<std::uint32_t>(payloadBytes / frameBytes);
    Latency(arrivalTaiNs, rtpTaiNs);
    result_.sampleFrames += frames;

    // Timestamps count sample frames: each packet continues the last one.
    if (haveNext_ && packet.timestamp != nextTimestamp_) {
        // The signed difference survives the 32-bit wrap: 32 where 4294967280 was expected is a
        // skip of 48.
        const auto skipped = static_cast<std::int32_t>(packet.timestamp - nextTimestamp_);
        // Once packets were lost, a forward skip is taken as their doing and not counted again; a
        // step back is a fault in any case.
        if (result_.sequence.lost == 0 || skipped < 0)
            result_.AddFault(FaultKind::kAudioGap, arrivalTaiNs,
                             "timestamps " + std::string(skipped > 0 ? "skip " : "go back ") +
                                 std::to_string(skipped > 0 ? skipped : -skipped) + " sample frame(s)");
    }
    // The next packet is measured from this one, so one jump gives one fault. This happens before
    // the return for cut packets, which keeps their timestamps checked too.
    haveNext_ = true;
    nextTimestamp_ = packet.timestamp + frames;
    if (cut_) return;

    samples16_.resize(std::size_t{frames} * channels * 2);
    for (std::size_t i = 0; i < std::size_t{frames} * channels; ++i) {
        const std::uint8_t* at = packet.payload.data() + i * bytesPerSample;
        // Samples arrive high byte first and only the upper 16 bits are kept: the L24 bytes 12 34
        // 56 (hex) become 0x1234.
        const auto value = static_cast<std::int16_t>(at[0] << 8 | at[1]);
        std::memcpy(samples16_.data() + 2 * i, &value, 2);
    }
    const std::int64_t position = UnwrapTimestamp(packet.timestamp, arrivalTaiNs, result_.description.clockRate);
    // Read before tone_.Next, which can begin or end a held silence.
    const bool wasHeld = tone_.HeldSilenceFrom() >= 0;
    SignalEvent events[2];
    tone_.Next(position, samples16_.data(), frames, static_cast<std::int32_t>(channels), events[0], events[1]);
    // A fault that comes out of a held silence is dated to when that silence began, except for
    // differing channels, which belong to this packet.
    for (SignalEvent& event : events)
        if (event.fault)
            result_.AddFault(event.kind, wasHeld && event.kind != FaultKind::kChannelsDiffer ? heldAtNs_ : arrivalTaiNs,
                             std::move(event.detail));
    if (!wasHeld && tone_.HeldSilenceFrom() >= 0) heldAtNs_ = arrivalTaiNs;
    if (firstToneAtNs_ < 0 && tone_.FirstTone() >= 0) firstToneAtNs_ = arrivalTaiNs;
    if (av_) av_->Tone(tone_.LastSpan().from, tone_.LastSpan().frames, tone_.LastSpan().phase);
}

void AudioAnalyzer::Finish(std::int64_t endTaiNs) {
    // Silence to the end is the end gap when the pictures ended with it; the
    // tone is owed from the signal's first picture on. Within a few
    // pictures: the two streams' packets are sent apart.
    const std::int64_t slack = 3 * PictureNs();
    // At 50 pictures a second the slack is 60 ms. With the signal ending at 10 s, a silence held
    // since 9.5 s counts as before the end, one since 9.95 s does not.
    const bool beforeEnd = signalToNs_ >= 0 && heldAtNs_ >= 0 && heldAtNs_ < signalToNs_ - slack;
    SignalEvent last = tone_.Finish(beforeEnd);
    if (last.fault)
        result_.AddFault(last.kind, heldAtNs_,
                         last.detail + ", " + std::to_string((signalToNs_ - heldAtNs_) / 1000000) +
                             " ms before the last picture of the signal");
    if (signalFromNs_ >= 0 && firstToneAtNs_ > signalFromNs_ + slack)
        result_.AddFault(FaultKind::kToneBreak, firstToneAtNs_,
                         "the tone began " + std::to_string((firstToneAtNs_ - signalFromNs_) / 1000000) +
                             " ms after the first picture of the signal");
    result_.sampleCoverage = tone_.Counts();
    StreamAnalyzer::Finish(endTaiNs);
}

}  // namespace kestrum::analyze
