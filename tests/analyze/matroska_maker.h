// Makes small Matroska files as the GStreamer output's file sink writes them
// (raw 8-bit UYVY pictures, 16-bit PCM, one audio buffer a frame, black and
// silence before the first frame and after the last), through GStreamer's
// own muxer, with faults injected on request.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::analyze_test {

enum class MatroskaFault {
    kNone,
    kRepeatedPicture,  // the fault frame shows the frame before it
    kDroppedPicture,   // the fault frame is not in the file; its sound is
    kMissingFrame,     // the fault frame is black and silent, as the output plays a frame it missed
    kAudioGap,         // one sample frame of the fault frame's sound is left out
    kAudioLate,        // the whole sound 30 sample frames behind its pictures
};

struct MatroskaShape {
    std::int32_t width = 64;
    std::int32_t height = 8;
    std::int32_t rateNumerator = 50;
    std::int32_t rateDenominator = 1;
    std::int32_t frames = 120;       // of the signal
    std::int32_t gapBefore = 3;      // black and silent frames before it
    std::int32_t gapAfter = 2;       // and after it
    std::int32_t sampleRate = 48000;
    std::int32_t channels = 2;
    bool audio = true;
    MatroskaFault fault = MatroskaFault::kNone;
    std::int32_t faultFrame = 60;    // of the signal
};

// 0 when `path` was written, else 1 and `why`.
int MakeMatroska(const MatroskaShape& shape, const std::string& path, std::string& why);

}  // namespace kestrum::analyze_test
