#include "outputs/common/signal_readers/tone_reading.h"

#include <cmath>
#include <cstring>

namespace kestrum::signal_readers {
namespace {

// One unit of difference is allowed for the sine of another maths library.
constexpr int kTolerance = 1;

std::int16_t Sample(const std::uint8_t* data, std::uint64_t index) {
    std::int16_t value = 0;
    std::memcpy(&value, data + 2 * index, sizeof value);
    return value;
}

bool Near(std::int16_t actual, std::int16_t expected) {
    return std::abs(int{actual} - int{expected}) <= kTolerance;
}

// The phase whose run of the tone matches the slice's first sample frames
// (channel 0), or -1.
std::int32_t LockPhase(const ToneTable& table, const std::uint8_t* data, std::uint64_t sampleFrames,
                       std::int32_t channels) {
    const std::int32_t period = table.Period();
    const std::uint64_t span = sampleFrames < static_cast<std::uint64_t>(period) ? sampleFrames : period;
    for (std::int32_t phase = 0; phase < period; ++phase) {
        bool match = true;
        for (std::uint64_t i = 0; i < span && match; ++i)
            match = Near(Sample(data, i * channels), table.At(static_cast<std::int32_t>((phase + i) % period)));
        if (match) return phase;
    }
    return -1;
}

}  // namespace

ToneTable::ToneTable(std::int32_t sampleRate) {
    const std::int32_t period = sampleRate >= 400 ? sampleRate / 400 : 0;
    if (period <= 0 || period > kMaxPeriod) return;
    values_.resize(static_cast<std::size_t>(period));
    const double pi = 3.141592653589793;
    for (std::int32_t i = 0; i < period; ++i)
        values_[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(32767.0 * std::sin(2.0 * pi * static_cast<double>(i) / period));
}

void ReadToneSlice(const ToneTable& table, const std::uint8_t* data, std::uint64_t sampleFrames,
                   std::int32_t channels, ToneReading& reading) {
    const std::int32_t period = table.Period();
    reading.checked = period > 0 && channels > 0;
    if (!reading.checked || sampleFrames == 0) {
        reading.sampleFrames += sampleFrames;
        return;
    }
    std::int32_t phase = reading.nextPhase;
    if (reading.sampleFrames == 0) {
        phase = LockPhase(table, data, sampleFrames, channels);
        reading.startPhase = phase;
        if (phase < 0) reading.isTone = false;
    }
    reading.sampleFrames += sampleFrames;
    if (!reading.isTone || phase < 0) {
        reading.nextPhase = -1;
        return;
    }
    for (std::uint64_t i = 0; i < sampleFrames; ++i) {
        const std::uint64_t first = i * static_cast<std::uint64_t>(channels);
        const std::int16_t value = Sample(data, first);
        if (reading.isTone && !Near(value, table.At(phase))) reading.isTone = false;
        for (std::int32_t c = 1; c < channels && reading.channelsEqual; ++c)
            if (Sample(data, first + c) != value) reading.channelsEqual = false;
        phase = phase + 1 == period ? 0 : phase + 1;
    }
    reading.nextPhase = reading.isTone ? phase : -1;
}

}  // namespace kestrum::signal_readers
