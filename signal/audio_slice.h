// The stretch of the tone buffer that belongs to one video frame.
//
// Frame n covers stream samples round(n * spf) up to round((n+1) * spf),
// so consecutive frames join without gap or overlap and their lengths follow
// the rounding cadence (48000 Hz at 30000/1001 fps: 1602, 1601, 1602, 1601,
// 1602). Stream sample s is read from buffer sample frame s mod sampleRate,
// which is why the tone buffer holds two seconds.
#pragma once

#include <cstdint>

namespace kestrum::signal {

struct AudioSlice {
    std::uint64_t offsetFrames;  // first sample frame of the slice in the tone buffer
    std::int32_t sampleFrames;   // sample frames in the slice
};

// start = (uint64)(n * samplesPerFrame + 0.5) (fraction cut off), end the
// same for n + 1; sampleFrames = end - start on the low 32 bits; offsetFrames
// = start mod sampleRate. A negative or NaN product counts as sample 0 and
// one beyond the 64-bit range as the last 64-bit sample, so no input is
// undefined; sampleRate <= 0 gives offset 0.
AudioSlice ComputeAudioSlice(std::int64_t frameNumber, double samplesPerFrame,
                             std::int32_t sampleRate);

// True when the slice lies within the two-second tone buffer of this rate:
// 0 <= sampleFrames and offsetFrames + sampleFrames <= 2 * sampleRate.
// Callers send no audio for a frame whose slice does not fit.
bool SliceFitsBuffer(const AudioSlice& slice, std::int32_t sampleRate);

}  // namespace kestrum::signal
