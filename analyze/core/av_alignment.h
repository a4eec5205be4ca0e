// The tone's phase against the picture counter (A/V alignment). The playout
// gives frame N the tone from stream sample round(N x samples per frame),
// read from the two-second tone buffer at that sample modulo the rate, so the
// tone's phase where a frame's audio begins follows from the frame's counter
// alone. The audio side says where the tone runs unbroken and at which phase;
// the video side says where each frame's audio should begin and which frame
// the wipe says it is. The difference of the phases is the audio's offset
// against the video.
//
// The tone repeats every period (2.5 ms at 48 kHz), so the offset is known
// modulo one period: audio shifted by whole periods looks aligned.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "analyze/streams/stream_result.h"

namespace kestrum::analyze {

class AvAlignment {
public:
    // Frames of `rateNumerator / rateDenominator` a second, audio of
    // `sampleRate`; faults and the measured offsets go to `audio`.
    AvAlignment(std::uint32_t sampleRate, std::uint32_t rateNumerator, std::uint32_t rateDenominator,
                StreamResult& audio);
    AvAlignment(const AvAlignment&) = delete;
    AvAlignment& operator=(const AvAlignment&) = delete;

    bool Usable() const { return period_ > 0 && samplesPerFrame_ > 0; }
    std::int32_t Period() const { return period_; }
    // The tone's phase where frame `counter`'s audio begins.
    std::int32_t PhaseAtFrame(std::int64_t counter) const;
    // Sample frames of frame `counter`'s audio.
    std::int32_t FrameSamples(std::int64_t counter) const;
    // Whether the phase at a frame's start repeats every `frames` frames, so
    // that a counter known only modulo `frames` (the wipe's) fixes it.
    bool PhaseRepeatsEvery(std::int64_t frames) const;

    // Why the alignment cannot be judged, for the audio's summary.
    void Note(std::string why) { audio_.avNote = std::move(why); }

    // Frame `counter`'s audio should begin at audio position `position` (on
    // the audio's own count of sample frames); `atNs` dates a fault.
    void Frame(std::int64_t position, std::int64_t counter, std::int64_t atNs);
    // Audio positions [from, from + frames) hold the tone unbroken, at phase
    // `phase` at `from`.
    void Tone(std::int64_t from, std::int64_t frames, std::int32_t phase);

private:
    struct Span {
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::int32_t phase = 0;
    };
    struct Pending {
        std::int64_t position = 0;
        std::int32_t expected = 0;
        std::int64_t atNs = 0;
    };
    // Judges a frame against the span that holds its first sample; false
    // when no span does (yet).
    bool Judge(const Pending& frame);

    StreamResult& audio_;
    std::int32_t sampleRate_;
    std::int32_t period_;
    double samplesPerFrame_;
    std::deque<Span> spans_;      // the latest unbroken stretches of tone, oldest first
    std::deque<Pending> pending_;  // frames whose audio has not come yet
    bool misaligned_ = false;
    std::int64_t reportedLag_ = 0;
};

}  // namespace kestrum::analyze
