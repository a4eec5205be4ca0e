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

namespace {

// Reads `frames` sample frames as the tone continuing at `phase`.
signal_readers::ToneReading Continue(const signal_readers::ToneTable& table, const std::uint8_t* samples,
                                     std::uint32_t frames, std::int32_t channels, std::int32_t phase) {
    signal_readers::ToneReading reading;
    reading.sampleFrames = 1;  // as if read before: the reader continues the phase instead of locking
    reading.startPhase = phase;
    reading.nextPhase = phase;
    signal_readers::ReadToneSlice(table, samples, frames, channels, reading);
    return reading;
}

}  // namespace

void ToneFollower::Next(std::int64_t position, const std::uint8_t* samples, std::uint32_t frames,
                        std::int32_t channels, SignalEvent& channelEvent, SignalEvent& toneEvent) {
    channelEvent = SignalEvent{};
    toneEvent = SignalEvent{};
    lastSpan_ = ToneSpan{};
    const std::int32_t period = table_.Period();
    if (period <= 0 || frames == 0 || channels <= 0) return;
    const std::size_t frameBytes = std::size_t{2} * static_cast<std::size_t>(channels);
    std::uint32_t start = 0;  // where the tone is locked afresh
    if (haveTone_) {
        // Where the tone should be at this slice's first sample.
        const auto expected =
            static_cast<std::int32_t>(((expectedPhase_ + (position - nextPhaseAt_)) % period + period) % period);
        const auto whole = Continue(table_, samples, frames, channels, expected);
        if (!whole.channelsEqual && !channelsReported_) {
            channelsReported_ = true;
            channelEvent = {true, FaultKind::kChannelsDiffer, "the channels do not carry the same tone"};
        }
        if (whole.isTone) {
            lastSpan_ = {position, frames, expected};
            expectedPhase_ = whole.nextPhase;
            nextPhaseAt_ = position + frames;
            return;
        }
        // The longest start that still continues the tone: the break is right after it.
        std::uint32_t good = 0;
        std::uint32_t bad = frames;
        while (bad - good > 1) {
            const std::uint32_t middle = good + (bad - good) / 2;
            if (Continue(table_, samples, middle, channels, expected).isTone)
                good = middle;
            else
                bad = middle;
        }
        start = good;
        signal_readers::ToneReading rest;
        signal_readers::ReadToneSlice(table_, samples + start * frameBytes, frames - start, channels, rest);
        haveTone_ = false;
        if (rest.startPhase >= 0 && rest.isTone) {
            const std::int64_t there = (expected + start) % period;
            std::int64_t moved = ((rest.startPhase - there) % period + period) % period;
            if (moved > period / 2) moved -= period;
            const std::int64_t size = moved > 0 ? moved : -moved;
            constexpr std::int64_t kMostCounted = 4;  // beyond this it is a break, not a count
            if (size <= kMostCounted)
                toneEvent = {true, FaultKind::kAudioGap,
                             std::to_string(size) + " sample frame(s) " + (moved > 0 ? "missing" : "doubled") +
                                 " in the tone"};
            else
                toneEvent = {true, FaultKind::kToneBreak, "the tone jumps " + std::to_string(moved) + " samples"};
            haveTone_ = true;
            lastSpan_ = {position + start, frames - start, rest.startPhase};
            expectedPhase_ = rest.nextPhase;
            nextPhaseAt_ = position + frames;
        } else {
            toneEvent = {true, FaultKind::kToneBreak, "the samples are not the tone"};
        }
        return;
    }
    signal_readers::ToneReading slice;
    signal_readers::ReadToneSlice(table_, samples, frames, channels, slice);
    if (!slice.channelsEqual && !channelsReported_) {
        channelsReported_ = true;
        channelEvent = {true, FaultKind::kChannelsDiffer, "the channels do not carry the same tone"};
    }
    if (slice.startPhase < 0 || !slice.isTone) return;
    haveTone_ = true;
    lastSpan_ = {position, frames, slice.startPhase};
    expectedPhase_ = slice.nextPhase;
    nextPhaseAt_ = position + frames;
}

}  // namespace kestrum::analyze
