// Two seconds of a 400 Hz sine tone, the same on every channel, as signed
// 16-bit interleaved samples. Built once when a playout starts; every frame
// then hands the output a slice of it (see audio_slice.h).
//
// The period is P = sampleRate / 400 whole sample frames, so the tone is
// exactly 400 Hz when the rate is a multiple of 400 and a little above it
// otherwise (44100 Hz: P = 110, about 400.9 Hz).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::signal {

inline constexpr std::int32_t kToneFrequencyHz = 400;
inline constexpr std::int32_t kToneBufferSeconds = 2;

// Sample frames of one tone period: sampleRate / 400 (toward zero).
std::int32_t TonePeriodFrames(std::int32_t sampleRate);

// True when a playout can carry the tone in this audio format: at least
// 400 Hz, at least one channel, a finite positive frame rate, and a buffer
// of 2 * sampleRate * channels samples whose byte size fits in int32.
// Otherwise the playout runs without audio.
bool ToneFormatUsable(std::int32_t sampleRate, std::int32_t channels, double frameRate);

// Samples (not bytes) of the two-second buffer: 2 * sampleRate * channels,
// or 0 when the rate and channel count fail the rules of ToneFormatUsable.
std::size_t ToneBufferSamples(std::int32_t sampleRate, std::int32_t channels);

// Fills all ToneBufferSamples(sampleRate, channels) samples of `buffer`:
// sample frame i < P holds int(32767 * sin(2*pi*i / P)) (cut toward zero) in
// every channel; frames P .. 800P-1 are 799 block copies of the first period;
// any frames after 800P (when the rate is not a multiple of 400, e.g. 200
// frames at 44100 Hz) continue the tone, so frame j always holds frame j mod P
// and no sample of the buffer is left undefined. Writes nothing when the
// format is not usable.
void BuildTone(std::int16_t* buffer, std::int32_t sampleRate, std::int32_t channels);

}  // namespace kestrum::signal
