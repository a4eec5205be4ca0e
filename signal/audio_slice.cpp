#include "signal/audio_slice.h"

#include <cmath>
#include <limits>

#include "signal/tone.h"

namespace kestrum::signal {
namespace {

// frame * samplesPerFrame rounded half up, as an unsigned 64-bit sample index.
std::uint64_t RoundedStreamSample(double frame, double samplesPerFrame) {
    const double value = frame * samplesPerFrame + 0.5;
    if (!(value >= 0.0)) {  // negative or NaN
        return 0;
    }
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (value >= kTwoTo64) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(value);
}

}  // namespace

AudioSlice ComputeAudioSlice(std::int64_t frameNumber, double samplesPerFrame,
                             std::int32_t sampleRate) {
    const double frame = static_cast<double>(frameNumber);
    // The next frame as the double of n + 1; only the very last int64 frame
    // number has no successor and takes frame + 1.0 instead.
    const double nextFrame = frameNumber < std::numeric_limits<std::int64_t>::max()
                                 ? static_cast<double>(frameNumber + 1)
                                 : frame + 1.0;
    const std::uint64_t start = RoundedStreamSample(frame, samplesPerFrame);
    const std::uint64_t end = RoundedStreamSample(nextFrame, samplesPerFrame);
    const auto sampleFrames = static_cast<std::int32_t>(static_cast<std::uint32_t>(end - start));
    const std::uint64_t offsetFrames =
        sampleRate > 0 ? start % static_cast<std::uint64_t>(sampleRate) : 0;
    return {offsetFrames, sampleFrames};
}

bool SliceFitsBuffer(const AudioSlice& slice, std::int32_t sampleRate) {
    if (sampleRate <= 0 || slice.sampleFrames < 0) {
        return false;
    }
    const auto bufferFrames = static_cast<std::uint64_t>(kToneBufferSeconds) *
                              static_cast<std::uint64_t>(sampleRate);
    const auto sliceFrames = static_cast<std::uint64_t>(slice.sampleFrames);
    return slice.offsetFrames <= bufferFrames && sliceFrames <= bufferFrames - slice.offsetFrames;
}

}  // namespace kestrum::signal
