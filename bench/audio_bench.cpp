// The audio work of a playout: the per-frame slice of the tone buffer, and
// the two-second tone built once when a playout starts (beside a memset of
// the same bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/memset_floor.h"
#include "bench/signal_benchmarks.h"
#include "signal/audio_slice.h"
#include "signal/tone.h"

namespace kestrum::bench {
namespace {

constexpr std::int32_t kSampleRate = 48000;

// One frame's slice, frame after frame as the pump asks for them.
void AudioSlice(benchmark::State& state, double framesPerSecond) {
    const double samplesPerFrame = kSampleRate / framesPerSecond;
    std::int64_t frame = 0;
    for (auto _ : state) {
        const signal::AudioSlice slice = signal::ComputeAudioSlice(frame, samplesPerFrame, kSampleRate);
        benchmark::DoNotOptimize(slice);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations());
}

std::size_t ToneBytes(std::int32_t channels) {
    return signal::ToneBufferSamples(kSampleRate, channels) * sizeof(std::int16_t);
}

void ToneBuild(benchmark::State& state, std::int32_t channels) {
    const std::size_t bytes = ToneBytes(channels);
    // Zero-filled on creation, so every page is touched before timing.
    std::vector<std::int16_t> tone(signal::ToneBufferSamples(kSampleRate, channels));
    std::int16_t* const samples = tone.data();
    signal::BuildTone(samples, kSampleRate, channels);
    if (samples[30 * channels] != 32767 || samples[90 * channels + channels - 1] != -32767) {
        state.SkipWithError("the built tone is wrong");
        return;
    }
    for (auto _ : state) {
        signal::BuildTone(samples, kSampleRate, channels);
        benchmark::DoNotOptimize(samples);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void RegisterTonePair(std::int32_t channels) {
    const std::string name = "tone/48000Hz_" + std::to_string(channels) + "ch";
    benchmark::RegisterBenchmark(name.c_str(), ToneBuild, channels);
    RegisterFloor(name, ToneBytes(channels), ToneBytes(channels));
}

}  // namespace

void RegisterAudioBenchmarks() {
    benchmark::RegisterBenchmark("audio_slice/48000Hz_25fps", AudioSlice, 25.0);
    benchmark::RegisterBenchmark("audio_slice/48000Hz_29.97fps", AudioSlice, 30000.0 / 1001.0);
    benchmark::RegisterBenchmark("audio_slice/48000Hz_59.94fps", AudioSlice, 60000.0 / 1001.0);
    RegisterTonePair(2);
    RegisterTonePair(16);
}

}  // namespace kestrum::bench
