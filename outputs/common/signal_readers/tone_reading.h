// Reads audio slices as the 400 Hz test tone: sample frame i of a period of P
// = rate / 400 sample frames holds trunc(32767 x sin(2 pi i / P)) in every
// channel. A reading locks onto the phase at its first sample frames and then
// expects every following sample to continue it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrum::signal_readers {

class ToneTable {
public:
    // Periods above this (sample rates above 1.92 MHz) are not checked.
    static constexpr std::int32_t kMaxPeriod = 4800;

    explicit ToneTable(std::int32_t sampleRate);
    std::int32_t Period() const { return static_cast<std::int32_t>(values_.size()); }
    std::int16_t At(std::int32_t phase) const { return values_[static_cast<std::size_t>(phase)]; }

private:
    std::vector<std::int16_t> values_;
};

struct ToneReading {
    std::uint64_t sampleFrames = 0;
    bool checked = false;        // there is a tone period to check against
    bool isTone = true;          // every sample so far is the tone, continuing
    bool channelsEqual = true;
    std::int32_t startPhase = -1;  // phase of the first sample frame; -1: none found
    std::int32_t nextPhase = -1;   // phase the next sample frame should have

    bool Ok() const { return !checked || (isTone && channelsEqual && startPhase >= 0); }
};

// Adds one slice of `sampleFrames` interleaved 16-bit sample frames of
// `channels` channels (host byte order, any alignment) to the reading.
void ReadToneSlice(const ToneTable& table, const std::uint8_t* data, std::uint64_t sampleFrames,
                   std::int32_t channels, ToneReading& reading);

}  // namespace kestrum::signal_readers
