#include "signal/tone.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kestrum::signal {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPeak = 32767.0;
constexpr std::int32_t kMinimumSampleRate = kToneFrequencyHz;  // P >= 1

// 2 * rate * channels samples as int64, or 0 when the samples or their bytes
// do not fit the signed 32-bit sizes the playout works with.
std::int64_t CheckedBufferSamples(std::int32_t sampleRate, std::int32_t channels) {
    if (sampleRate < kMinimumSampleRate || channels < 1) {
        return 0;
    }
    // At most 2 * (2^31 - 1)^2: fits int64. The byte count is checked by
    // division, since doubling that could overflow.
    const std::int64_t samples = std::int64_t{kToneBufferSeconds} * sampleRate * channels;
    constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int32_t>::max();
    if (samples > kMaxBytes / static_cast<std::int64_t>(sizeof(std::int16_t))) {
        return 0;
    }
    return samples;
}

}  // namespace

std::int32_t TonePeriodFrames(std::int32_t sampleRate) {
    return sampleRate / kToneFrequencyHz;
}

bool ToneFormatUsable(std::int32_t sampleRate, std::int32_t channels, double frameRate) {
    if (!std::isfinite(frameRate) || frameRate <= 0.0) {
        return false;
    }
    return CheckedBufferSamples(sampleRate, channels) > 0;
}

std::size_t ToneBufferSamples(std::int32_t sampleRate, std::int32_t channels) {
    return static_cast<std::size_t>(CheckedBufferSamples(sampleRate, channels));
}

void BuildTone(std::int16_t* buffer, std::int32_t sampleRate, std::int32_t channels) {
    const std::size_t totalSamples = ToneBufferSamples(sampleRate, channels);
    if (totalSamples == 0) {
        return;
    }
    const std::int32_t period = TonePeriodFrames(sampleRate);
    const auto channelCount = static_cast<std::size_t>(channels);

    // One period, computed sample frame by sample frame.
    for (std::int32_t i = 0; i < period; ++i) {
        const double phase = static_cast<double>(2 * i) * kPi / static_cast<double>(period);
        const auto sample = static_cast<std::int16_t>(static_cast<int>(kPeak * std::sin(phase)));
        std::int16_t* frame = buffer + static_cast<std::size_t>(i) * channelCount;
        for (std::size_t channel = 0; channel < channelCount; ++channel) {
            frame[channel] = sample;
        }
    }

    // 799 further periods as block copies of the first.
    const std::size_t periodSamples = static_cast<std::size_t>(period) * channelCount;
    const std::size_t periodBytes = periodSamples * sizeof(std::int16_t);
    constexpr std::size_t kWholePeriods = 2 * kToneFrequencyHz;  // 800 periods: 2 s at 400 Hz
    for (std::size_t k = 1; k < kWholePeriods; ++k) {
        std::memcpy(buffer + k * periodSamples, buffer, periodBytes);
    }

    // The remainder of the two seconds (2 * (rate mod 400) < 800 sample
    // frames, never more than 800 periods) continues the tone: 800P is a
    // whole number of periods, so it starts again at phase 0.
    const std::size_t wholeSamples = kWholePeriods * periodSamples;
    const std::size_t tailSamples = totalSamples - wholeSamples;
    std::memcpy(buffer + wholeSamples, buffer, tailSamples * sizeof(std::int16_t));
}

}  // namespace kestrum::signal
