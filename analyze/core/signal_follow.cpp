#include "analyze/core/signal_follow.h"

namespace kestrum::analyze {

SignalEvent WipeFollower::Next(std::int64_t picture, std::int32_t edge) {
    SignalEvent event;
    if (picture < 0) return event;
    const auto mod = [this](std::int64_t value) { return (value % modulus_ + modulus_) % modulus_; };
    const bool continues = sequence_.Next(static_cast<std::uint64_t>(picture), edge) || !have_;
    // A picture in the place of another (a repeat, a picture from
    // elsewhere) whose next one follows the picture before it: one fault.
    const bool resumes = havePrev_ && picture > prevPicture_ && mod(edge - prevEdge_) == mod(picture - prevPicture_);
    havePrev_ = false;
    if (!continues && !resumes) {
        const std::int64_t moved = mod(edge - lastEdge_);
        const std::int64_t expected = mod(picture - lastPicture_);
        event.fault = true;
        event.detail = "edge at " + std::to_string(edge) + ", " + std::to_string(moved) +
                       " on from the last picture, expected " + std::to_string(expected);
        if (moved == 0)
            event.kind = FaultKind::kPictureRepeated;
        else if (moved > expected && moved < modulus_ / 2)
            event.kind = FaultKind::kPictureSkipped;
        else
            event.kind = FaultKind::kPictureOutOfOrder;
        havePrev_ = true;
        prevEdge_ = lastEdge_;
        prevPicture_ = lastPicture_;
    }
    have_ = true;
    lastEdge_ = edge;
    lastPicture_ = picture;
    return event;
}

void WipeFollower::Forget() {
    sequence_.Forget();
    have_ = false;
    havePrev_ = false;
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

// Sample frames at the start of `samples` whose every sample is 0.
std::uint32_t LeadingSilence(const std::uint8_t* samples, std::uint32_t frames, std::int32_t channels) {
    const std::size_t frameBytes = std::size_t{2} * static_cast<std::size_t>(channels);
    std::uint32_t silent = 0;
    for (; silent < frames; ++silent) {
        const std::uint8_t* frame = samples + silent * frameBytes;
        for (std::size_t b = 0; b < frameBytes; ++b)
            if (frame[b] != 0) return silent;
    }
    return silent;
}

}  // namespace

void ToneFollower::Lock(std::int64_t position, std::uint32_t frames, const signal_readers::ToneReading& reading) {
    haveTone_ = true;
    breakReported_ = false;
    if (firstTone_ < 0) firstTone_ = position;
    lastSpan_ = {position, frames, reading.startPhase};
    expectedPhase_ = reading.nextPhase;
    nextPhaseAt_ = position + frames;
}

SignalEvent ToneFollower::ReleaseHeld() {
    held_ = false;
    breakReported_ = true;
    counts_.judged += heldFrames_;
    return {true, FaultKind::kToneBreak, "the tone breaks into silence for " + std::to_string(heldFrames_) +
                                             " sample frame(s)"};
}

SignalEvent ToneFollower::Finish(bool asBreak) {
    if (!held_) return {};
    if (asBreak) return ReleaseHeld();
    held_ = false;
    counts_.after += heldFrames_;
    return {};
}

void ToneFollower::Next(std::int64_t position, const std::uint8_t* samples, std::uint32_t frames,
                        std::int32_t channels, SignalEvent& channelEvent, SignalEvent& toneEvent) {
    channelEvent = SignalEvent{};
    toneEvent = SignalEvent{};
    lastSpan_ = ToneSpan{};
    const std::int32_t period = table_.Period();
    if (period <= 0 || frames == 0 || channels <= 0) return;
    const std::size_t frameBytes = std::size_t{2} * static_cast<std::size_t>(channels);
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
            counts_.judged += frames;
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
        counts_.judged += good;
        haveTone_ = false;
        const std::uint8_t* rest = samples + good * frameBytes;
        std::uint32_t restFrames = frames - good;
        if (LeadingSilence(rest, restFrames, channels) == restFrames) {
            // The tone's own zero (its phase 0) may be the first of the silence.
            if (good > 0 && LeadingSilence(rest - frameBytes, 1, channels) == 1) {
                --good;
                --counts_.judged;
                rest -= frameBytes;
                ++restFrames;
            }
            held_ = true;
            heldFrom_ = position + good;
            heldFrames_ = restFrames;
            return;
        }
        counts_.judged += restFrames;
        signal_readers::ToneReading relock;
        signal_readers::ReadToneSlice(table_, rest, restFrames, channels, relock);
        if (relock.startPhase >= 0 && relock.isTone) {
            const std::int64_t there = (expected + good) % period;
            std::int64_t moved = ((relock.startPhase - there) % period + period) % period;
            if (moved > period / 2) moved -= period;
            const std::int64_t size = moved > 0 ? moved : -moved;
            constexpr std::int64_t kMostCounted = 4;  // beyond this it is a break, not a count
            if (size <= kMostCounted)
                toneEvent = {true, FaultKind::kAudioGap,
                             std::to_string(size) + " sample frame(s) " + (moved > 0 ? "missing" : "doubled") +
                                 " in the tone"};
            else
                toneEvent = {true, FaultKind::kToneBreak, "the tone jumps " + std::to_string(moved) + " samples"};
            Lock(position + good, restFrames, relock);
        } else {
            toneEvent = {true, FaultKind::kToneBreak, "the samples are not the tone"};
            breakReported_ = true;
        }
        return;
    }
    // No tone to continue: silence first, then the tone locked afresh, or
    // something else.
    std::uint32_t silent = LeadingSilence(samples, frames, channels);
    if (silent == frames) {
        if (held_)
            heldFrames_ += frames;
        else if (firstTone_ < 0 && !breakReported_)
            counts_.before += frames;
        else
            counts_.judged += frames;  // within a break already reported
        return;
    }
    signal_readers::ToneReading slice;
    signal_readers::ReadToneSlice(table_, samples + silent * frameBytes, frames - silent, channels, slice);
    // The tone's own zero (its phase 0) may be the last of the silence.
    if (silent > 0 && slice.startPhase >= 0 && slice.isTone) {
        const std::int32_t before = (slice.startPhase + period - 1) % period;
        if (table_.At(before) >= -1 && table_.At(before) <= 1) {
            --silent;
            slice.startPhase = before;
        }
    }
    if (!slice.channelsEqual && !channelsReported_) {
        channelsReported_ = true;
        channelEvent = {true, FaultKind::kChannelsDiffer, "the channels do not carry the same tone"};
    }
    const bool tone = slice.startPhase >= 0 && slice.isTone;
    // The silence the tone broke into was amid the signal: a break.
    if (held_) {
        heldFrames_ += silent;
        toneEvent = ReleaseHeld();
    } else if (firstTone_ < 0 && !breakReported_) {
        counts_.before += silent;
    } else {
        counts_.judged += silent;
    }
    counts_.judged += frames - silent;
    if (tone) {
        Lock(position + silent, frames - silent, slice);
        return;
    }
    if (!breakReported_) {
        toneEvent = {true, FaultKind::kToneBreak, "the samples are not the tone"};
        breakReported_ = true;
    }
}

}  // namespace kestrum::analyze
