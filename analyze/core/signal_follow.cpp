#include "analyze/core/signal_follow.h"

namespace kestrum::analyze {

SignalEvent WipeFollower::Next(std::int64_t picture, std::int32_t edge) {
    SignalEvent event;
    if (picture < 0) return event;
    if (!sequence_.Next(static_cast<std::uint64_t>(picture), edge) && have_) {
        const std::int64_t moved = ((edge - lastEdge_) % modulus_ + modulus_) % modulus_;
        const std::int64_t expected = ((picture - lastPicture_) % modulus_ + modulus_) % modulus_;
        event.fault = true;
        event.detail = "edge at " + std::to_string(edge) + ", " + std::to_string(moved) +
                       " on from the last picture, expected " + std::to_string(expected);
        if (moved == 0)
            event.kind = FaultKind::kPictureRepeated;
        else if (moved > expected && moved < modulus_ / 2)
            event.kind = FaultKind::kPictureSkipped;
        else
            event.kind = FaultKind::kPictureOutOfOrder;
    }
    have_ = true;
    lastEdge_ = edge;
    lastPicture_ = picture;
    return event;
}

void WipeFollower::Forget() {
    sequence_.Forget();
    have_ = false;
}

void ToneFollower::Next(std::int64_t position, const std::uint8_t* samples, std::uint32_t frames,
                        std::int32_t channels, SignalEvent& channelEvent, SignalEvent& toneEvent) {
    channelEvent = SignalEvent{};
    toneEvent = SignalEvent{};
    signal_readers::ToneReading slice;
    signal_readers::ReadToneSlice(table_, samples, frames, channels, slice);
    if (!slice.checked || frames == 0) return;
    if (!slice.channelsEqual && !channelsReported_) {
        channelsReported_ = true;
        channelEvent = {true, FaultKind::kChannelsDiffer, "the channels do not carry the same tone"};
    }
    if (slice.startPhase < 0 || !slice.isTone) {
        if (haveTone_) toneEvent = {true, FaultKind::kToneBreak, "the samples are not the tone"};
        haveTone_ = false;
        return;
    }
    const std::int32_t period = table_.Period();
    if (haveTone_) {
        // Where the tone should be at this slice's first sample.
        const std::int64_t expected = ((expectedPhase_ + (position - nextPhaseAt_)) % period + period) % period;
        if (expected != slice.startPhase) {
            std::int64_t moved = ((slice.startPhase - expected) % period + period) % period;
            if (moved > period / 2) moved -= period;
            const std::int64_t size = moved > 0 ? moved : -moved;
            constexpr std::int64_t kMostCounted = 4;  // beyond this it is a break, not a count
            if (size <= kMostCounted)
                toneEvent = {true, FaultKind::kAudioGap,
                             std::to_string(size) + " sample frame(s) " + (moved > 0 ? "missing" : "doubled") +
                                 " in the tone"};
            else
                toneEvent = {true, FaultKind::kToneBreak, "the tone jumps " + std::to_string(moved) + " samples"};
        }
    }
    haveTone_ = true;
    expectedPhase_ = slice.nextPhase;
    nextPhaseAt_ = position + frames;
}

}  // namespace kestrum::analyze
