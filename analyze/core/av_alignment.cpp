#include "analyze/core/av_alignment.h"

#include <cstdio>

#include "signal/audio_slice.h"
#include "signal/tone.h"

namespace kestrum::analyze {
namespace {

constexpr std::int64_t kMostLagAligned = 1;   // sample frames: the rounding of the frame cadence
constexpr std::size_t kKeptSpans = 64;
constexpr std::size_t kKeptPending = 4096;
constexpr std::int64_t kPeriodCheckFrames = 65536;

std::int64_t FloorMod(std::int64_t value, std::int64_t modulus) { return (value % modulus + modulus) % modulus; }

}  // namespace

AvAlignment::AvAlignment(std::uint32_t sampleRate, std::uint32_t rateNumerator, std::uint32_t rateDenominator,
                         StreamResult& audio)
    : audio_(audio),
      sampleRate_(static_cast<std::int32_t>(sampleRate)),
      period_(sampleRate >= 400 && sampleRate <= 1000000 ? signal::TonePeriodFrames(static_cast<std::int32_t>(sampleRate)) : 0),
      // As the playout reckons it: the rate over the frames a second.
      samplesPerFrame_(rateNumerator > 0 && rateDenominator > 0
                           ? static_cast<double>(sampleRate) /
                                 (static_cast<double>(rateNumerator) / static_cast<double>(rateDenominator))
                           : 0) {}

std::int32_t AvAlignment::PhaseAtFrame(std::int64_t counter) const {
    if (!Usable()) return 0;
    const signal::AudioSlice slice = signal::ComputeAudioSlice(counter, samplesPerFrame_, sampleRate_);
    return static_cast<std::int32_t>(slice.offsetFrames % static_cast<std::uint64_t>(period_));
}

std::int32_t AvAlignment::FrameSamples(std::int64_t counter) const {
    return Usable() ? signal::ComputeAudioSlice(counter, samplesPerFrame_, sampleRate_).sampleFrames : 0;
}

bool AvAlignment::PhaseRepeatsEvery(std::int64_t frames) const {
    if (!Usable() || frames <= 0) return false;
    for (std::int64_t n = 0; n < kPeriodCheckFrames; ++n)
        if (PhaseAtFrame(n + frames) != PhaseAtFrame(n)) return false;
    return true;
}

void AvAlignment::Frame(std::int64_t position, std::int64_t counter, std::int64_t atNs) {
    if (!Usable()) return;
    const Pending frame{position, PhaseAtFrame(counter), atNs};
    if (Judge(frame)) return;
    // Audio still to come is waited for; audio already past was broken there.
    if (!spans_.empty() && position < spans_.back().to) return;
    pending_.push_back(frame);
    if (pending_.size() > kKeptPending) pending_.pop_front();
}

void AvAlignment::Tone(std::int64_t from, std::int64_t frames, std::int32_t phase) {
    if (!Usable() || frames <= 0) return;
    if (!spans_.empty() && spans_.back().to == from &&
        FloorMod(spans_.back().phase + (from - spans_.back().from), period_) == phase) {
        spans_.back().to = from + frames;
    } else {
        spans_.push_back({from, from + frames, phase});
        if (spans_.size() > kKeptSpans) spans_.pop_front();
    }
    while (!pending_.empty() && pending_.front().position < spans_.back().to) {
        Judge(pending_.front());
        pending_.pop_front();
    }
}

bool AvAlignment::Judge(const Pending& frame) {
    for (auto span = spans_.rbegin(); span != spans_.rend(); ++span) {
        if (frame.position < span->from || frame.position >= span->to) continue;
        const std::int64_t measured = FloorMod(span->phase + (frame.position - span->from), period_);
        // Positive: the audio comes later than its picture.
        std::int64_t lag = FloorMod(frame.expected - measured, period_);
        if (lag >= (period_ + 1) / 2) lag -= period_;
        audio_.avLagSamples.Add(static_cast<double>(lag));
        const std::int64_t size = lag < 0 ? -lag : lag;
        if (size <= kMostLagAligned) {
            misaligned_ = false;
            return true;
        }
        const std::int64_t change = lag - reportedLag_;
        if (!misaligned_ || change > kMostLagAligned || change < -kMostLagAligned) {
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.3f", static_cast<double>(size) * 1000.0 / sampleRate_);
            audio_.AddFault(FaultKind::kAvMisaligned, frame.atNs,
                            "the audio " + std::string(lag > 0 ? "lags" : "leads") + " the video by " +
                                std::to_string(size) + " sample frame(s) (" + ms + " ms, modulo the tone's period of " +
                                std::to_string(period_) + ")");
            reportedLag_ = lag;
        }
        misaligned_ = true;
        return true;
    }
    return false;
}

}  // namespace kestrum::analyze
