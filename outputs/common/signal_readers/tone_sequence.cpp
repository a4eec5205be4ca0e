#include "outputs/common/signal_readers/tone_sequence.h"

#include <cmath>

#include "outputs/common/format/format_math.h"

namespace kestrum::signal_readers {

using outputs::TonePeriod;

ToneSequence::ToneSequence(std::int32_t sampleRate, double sampleFramesPerFrame)
    : period_(TonePeriod(sampleRate) <= ToneTable::kMaxPeriod ? TonePeriod(sampleRate) : 0),
      secondStep_(period_ > 0 ? sampleRate % period_ : 0),
      perFrame_(sampleFramesPerFrame) {}

bool ToneSequence::Matches(std::int64_t expected, std::int32_t phase) const {
    const std::int64_t wrapped = ((expected % period_) + period_) % period_;
    return wrapped == phase;
}

ToneVerdict ToneSequence::Next(std::uint64_t position, const ToneReading& slice) {
    if (period_ <= 0 || !slice.checked || slice.sampleFrames == 0) return ToneVerdict::kNotChecked;
    if (!slice.Ok()) {
        have_ = false;
        return ToneVerdict::kBreak;
    }
    ToneVerdict verdict = ToneVerdict::kFirst;
    if (have_ && position > lastPosition_) {
        const std::uint64_t gap = position - lastPosition_ - 1;
        if (gap == 0) {
            if (Matches(lastNextPhase_, slice.startPhase))
                verdict = ToneVerdict::kContinues;
            else if (secondStep_ != 0 && Matches(std::int64_t{lastNextPhase_} - secondStep_, slice.startPhase))
                verdict = ToneVerdict::kPhaseStep;
            else
                verdict = ToneVerdict::kBreak;
        } else if (secondStep_ == 0 && perFrame_ > 0.0) {
            // The frames passed carried floor or ceil(gap x per frame) sample frames.
            const double skipped = static_cast<double>(gap) * perFrame_;
            const double period = static_cast<double>(period_);
            const auto low = static_cast<std::int64_t>(std::fmod(std::floor(skipped), period));
            const auto high = static_cast<std::int64_t>(std::fmod(std::ceil(skipped), period));
            verdict = Matches(lastNextPhase_ + low, slice.startPhase) || Matches(lastNextPhase_ + high, slice.startPhase)
                          ? ToneVerdict::kContinues
                          : ToneVerdict::kBreak;
        }
    }
    have_ = true;
    lastPosition_ = position;
    lastNextPhase_ = slice.nextPhase;
    return verdict;
}

}  // namespace kestrum::signal_readers
