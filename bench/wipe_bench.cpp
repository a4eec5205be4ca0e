// The wipe picture beside a memset of the same bytes, for the picture sizes a
// playout builds every frame (a 1080i frame is two 1920x540 fields).
#include <cstddef>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/memset_floor.h"
#include "bench/signal_benchmarks.h"
#include "bench/touched_buffer.h"
#include "signal/wipe.h"

namespace kestrum::bench {
namespace {

using WipeBuilder = signal::PictureLayout (*)(std::uint8_t*, std::int32_t, std::int32_t,
                                              std::int32_t);

struct WipeCase {
    const char* depthName;  // "wipe8" or "wipe16"
    WipeBuilder build;
    std::int32_t bytesPerPixel;
    std::int32_t width;
    std::int32_t lines;
};

// The playout's picture buffer: width x lines x 4 bytes whatever the depth.
std::size_t PlayoutBufferBytes(const WipeCase& wipe) {
    return static_cast<std::size_t>(wipe.width) * static_cast<std::size_t>(wipe.lines) * 4;
}

std::size_t PictureBytes(const WipeCase& wipe) {
    return static_cast<std::size_t>(wipe.width) * static_cast<std::size_t>(wipe.lines) *
           static_cast<std::size_t>(wipe.bytesPerPixel);
}

// A correctness check, not a timing: a picture with the edge mid-line has the
// size the floor writes, its last line starts black and ends white.
bool BuildsRightPicture(const WipeCase& wipe, std::uint8_t* picture) {
    const signal::PictureLayout layout = wipe.build(picture, wipe.width, wipe.lines, wipe.width / 2);
    if (static_cast<std::size_t>(layout.sizeBytes) != PictureBytes(wipe)) {
        return false;
    }
    // Byte 1 of a pixel is the luma (8-bit) or the luma word's high byte (16-bit).
    const std::uint8_t* last = picture + layout.sizeBytes - layout.pitchBytes;
    const std::uint8_t firstLuma = last[1];
    const std::uint8_t lastLuma = last[layout.pitchBytes - wipe.bytesPerPixel + 1];
    return firstLuma == 0x10 && lastLuma == 0xEB;
}

void WipeBuild(benchmark::State& state, WipeCase wipe) {
    TouchedBuffer buffer(PlayoutBufferBytes(wipe));
    std::uint8_t* const picture = buffer.data();
    if (!BuildsRightPicture(wipe, picture)) {
        state.SkipWithError("the built picture is wrong");
        return;
    }
    std::int32_t position = 0;
    for (auto _ : state) {
        const signal::PictureLayout layout = wipe.build(picture, wipe.width, wipe.lines, position);
        benchmark::DoNotOptimize(layout);
        benchmark::DoNotOptimize(picture);
        benchmark::ClobberMemory();
        position = position + 1 < wipe.width ? position + 1 : 0;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(PictureBytes(wipe)));
}

void RegisterPair(const WipeCase& wipe) {
    const std::string name = std::string(wipe.depthName) + "/" + std::to_string(wipe.width) + "x" +
                             std::to_string(wipe.lines);
    const std::size_t bufferBytes = PlayoutBufferBytes(wipe);
    const std::size_t pictureBytes = PictureBytes(wipe);
    benchmark::RegisterBenchmark(name.c_str(), WipeBuild, wipe);
    RegisterFloor(name, bufferBytes, pictureBytes);
}

}  // namespace

void RegisterWipeBenchmarks() {
    const WipeCase cases[] = {
        {"wipe8", signal::BuildWipe8, 2, 1920, 1080},    // 1080p frame
        {"wipe16", signal::BuildWipe16, 4, 1920, 1080},
        {"wipe8", signal::BuildWipe8, 2, 1920, 540},     // one field of 1080i
        {"wipe16", signal::BuildWipe16, 4, 1920, 540},
        {"wipe16", signal::BuildWipe16, 4, 3840, 2160},  // 2160p frame
    };
    for (const WipeCase& wipe : cases) {
        RegisterPair(wipe);
    }
}

}  // namespace kestrum::bench
