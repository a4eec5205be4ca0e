#include "fuzz/tone_checks.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "fuzz/fuzz_check.h"
#include "fuzz/reused_buffer.h"
#include "signal/audio_slice.h"
#include "signal/tone.h"

namespace kestrum::fuzz {
namespace {

using signal::AudioSlice;

struct Tone {
    const std::int16_t* samples;
    std::size_t sampleCount;
    std::int32_t sampleRate;
    std::int32_t channels;
    std::int32_t period;

    std::int16_t At(std::uint64_t frame, std::int32_t channel) const {
        const std::size_t index = static_cast<std::size_t>(frame) * static_cast<std::size_t>(channels) +
                                  static_cast<std::size_t>(channel);
        FUZZ_CHECK(index < sampleCount);
        return samples[index];
    }

    // Every channel holds the same sample, and frame j holds frame j mod P.
    void CheckFrame(std::uint64_t frame) const {
        const std::int16_t reference = At(frame % static_cast<std::uint64_t>(period), 0);
        for (std::int32_t channel = 0; channel < channels; ++channel) FUZZ_CHECK(At(frame, channel) == reference);
    }
};

void CheckToneBuffer(const Tone& tone) {
    FUZZ_CHECK(tone.period == tone.sampleRate / 400);
    FUZZ_CHECK(tone.period >= 1);
    const auto frames = static_cast<std::uint64_t>(2) * static_cast<std::uint64_t>(tone.sampleRate);
    const auto period = static_cast<std::uint64_t>(tone.period);
    const std::array<std::uint64_t, 7> probes{0, period / 4, period - 1, period, 800 * period - 1, frames - 2,
                                              frames - 1};
    for (const std::uint64_t frame : probes) tone.CheckFrame(frame);
    FUZZ_CHECK(tone.At(0, 0) == 0);
    if (period % 4 == 0) {
        FUZZ_CHECK(tone.At(period / 4, 0) == 32767);
        FUZZ_CHECK(tone.At(3 * period / 4, 0) == -32767);
    }
}

// What the audio sender hands over for frame n: a slice that must lie in the
// buffer whenever SliceFitsBuffer lets it through.
AudioSlice CheckSlice(const Tone& tone, std::int64_t frameNumber, double samplesPerFrame) {
    const AudioSlice slice = signal::ComputeAudioSlice(frameNumber, samplesPerFrame, tone.sampleRate);
    FUZZ_CHECK(slice.offsetFrames < static_cast<std::uint64_t>(tone.sampleRate));
    if (!signal::SliceFitsBuffer(slice, tone.sampleRate)) return slice;

    const auto bufferFrames = static_cast<std::uint64_t>(2) * static_cast<std::uint64_t>(tone.sampleRate);
    FUZZ_CHECK(slice.sampleFrames >= 0);
    FUZZ_CHECK(slice.offsetFrames + static_cast<std::uint64_t>(slice.sampleFrames) <= bufferFrames);
    // The size argument of PutAudio is a signed 32-bit byte count.
    const std::int64_t sizeBytes = std::int64_t{slice.sampleFrames} * 2 * tone.channels;
    FUZZ_CHECK(sizeBytes <= std::numeric_limits<std::int32_t>::max());
    if (slice.sampleFrames > 0) {
        // First and last sample frame of the slice: both inside the buffer and
        // on the tone.
        tone.CheckFrame(slice.offsetFrames);
        tone.CheckFrame(slice.offsetFrames + static_cast<std::uint64_t>(slice.sampleFrames) - 1);
    }
    return slice;
}

// Consecutive frames join: the slice of n + 1 starts where that of n ends,
// modulo the rate. Only checked where both rounded stream samples are exact
// integers well inside 64 bits and a slice is a small, exact count.
void CheckContinuity(const Tone& tone, std::int64_t frameNumber, double samplesPerFrame) {
    if (frameNumber < 0 || frameNumber == std::numeric_limits<std::int64_t>::max()) return;
    if (!(samplesPerFrame >= 0.0 && samplesPerFrame <= 1.0e6)) return;
    if (static_cast<double>(frameNumber) * samplesPerFrame >= 1.0e15) return;
    const AudioSlice slice = signal::ComputeAudioSlice(frameNumber, samplesPerFrame, tone.sampleRate);
    const AudioSlice next = signal::ComputeAudioSlice(frameNumber + 1, samplesPerFrame, tone.sampleRate);
    FUZZ_CHECK(slice.sampleFrames >= 0);
    const auto rate = static_cast<std::uint64_t>(tone.sampleRate);
    FUZZ_CHECK((slice.offsetFrames + static_cast<std::uint64_t>(slice.sampleFrames)) % rate == next.offsetFrames);
}

}  // namespace

void CheckTone(const AudioFormat& audio, std::int64_t frameCounter) {
    const bool usable = signal::ToneFormatUsable(audio.sampleRate, audio.channels, audio.frameRate);
    const std::size_t samples = signal::ToneBufferSamples(audio.sampleRate, audio.channels);
    if (usable) {
        FUZZ_CHECK(audio.sampleRate >= 400 && audio.channels >= 1);
        FUZZ_CHECK(std::isfinite(audio.frameRate) && audio.frameRate > 0.0);
        FUZZ_CHECK(samples == std::size_t{2} * static_cast<std::size_t>(audio.sampleRate) *
                                  static_cast<std::size_t>(audio.channels));
        FUZZ_CHECK(samples * sizeof(std::int16_t) <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    }
    if (!usable || samples * sizeof(std::int16_t) > kMaxToneBufferBytes) return;

    // Exactly the samples the playout allocates, so a stray access is caught.
    // The view starts an even number of bytes into a block from operator new,
    // so it is aligned for 16-bit samples.
    static ReusedBuffer block;
    auto* samplesView = reinterpret_cast<std::int16_t*>(block.View(samples * sizeof(std::int16_t)));
    signal::BuildTone(samplesView, audio.sampleRate, audio.channels);
    const Tone tone{samplesView, samples, audio.sampleRate, audio.channels, signal::TonePeriodFrames(audio.sampleRate)};
    CheckToneBuffer(tone);

    // As the playout works it out: the audio record's rate over its frame rate.
    const double samplesPerFrame = static_cast<double>(audio.sampleRate) / audio.frameRate;
    constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
    const std::array<std::int64_t, 11> frameNumbers{0,
                                                    1,
                                                    frameCounter,
                                                    kInt32Max - 1,
                                                    kInt32Max,
                                                    kInt32Max + 1,
                                                    std::int64_t{1} << 40,
                                                    (std::int64_t{1} << 53) + 1,
                                                    kInt64Max - 1,
                                                    kInt64Max,
                                                    std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t frameNumber : frameNumbers) {
        CheckSlice(tone, frameNumber, samplesPerFrame);
        CheckContinuity(tone, frameNumber, samplesPerFrame);
    }
}

}  // namespace kestrum::fuzz
