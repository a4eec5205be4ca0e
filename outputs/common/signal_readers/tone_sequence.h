// Follows the tone from played frame to played frame: each slice starts at the
// phase where the last one ended, plus the sample frames of any frames the
// output passed between them (the floor or the ceiling of their count x
// samples per frame). Where the sample rate is not a multiple of 400 the tone
// may step back by (rate mod period) once a second, and a gap is not judged.
#pragma once

#include <cstdint>

#include "outputs/common/signal_readers/tone_reading.h"

namespace kestrum::signal_readers {

enum class ToneVerdict {
    kNotChecked,  // no tone period, or no samples
    kFirst,       // nothing before to compare with
    kContinues,
    kPhaseStep,   // the once-a-second step of rates that are not a multiple of 400
    kBreak,
};

class ToneSequence {
public:
    ToneSequence(std::int32_t sampleRate, double sampleFramesPerFrame);

    ToneVerdict Next(std::uint64_t position, const ToneReading& slice);

private:
    bool Matches(std::int64_t expected, std::int32_t phase) const;

    std::int32_t period_;
    std::int32_t secondStep_;  // sample rate mod period
    double perFrame_;
    bool have_ = false;
    std::uint64_t lastPosition_ = 0;
    std::int32_t lastNextPhase_ = 0;
};

}  // namespace kestrum::signal_readers
