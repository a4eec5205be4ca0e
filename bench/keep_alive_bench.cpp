// The keep-alive packet as the sender builds it once every 1000 pictures:
// the SCTE 104 message with a time, its ancillary packet image and the VBI
// line in each of the four forms, in a 1920 x 4 byte line buffer. The floor
// is a memset of the bytes the line's blanking covers.
#include <cstddef>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/memset_floor.h"
#include "bench/signal_benchmarks.h"
#include "bench/touched_buffer.h"
#include "signal/anc_packet.h"
#include "signal/keep_alive_line.h"
#include "signal/scte104.h"

namespace kestrum::bench {
namespace {

constexpr std::size_t kLineBufferBytes = 1920 * 4;
constexpr std::int32_t kVbiWidthSd = 720;
constexpr std::int32_t kVbiWidthHd = 1920;
// 2024-01-01 00:00:00 UTC in 100-ns ticks since 1601; advanced per packet.
constexpr std::uint64_t kStartTicks = 133485408000000000ull;
constexpr std::uint64_t kTicksPerPacket = 400000000ull;  // 40 s: 1000 frames at 25 fps

using LineBuilder = std::int32_t (*)(std::uint8_t*, std::int32_t, bool, const signal::AncImage&);

struct AliveLineCase {
    const char* name;
    LineBuilder build;
    bool hd;
    std::int32_t bytesPerPixel;  // of the blanking: 2 (8-bit) or 4 (10-bit)
};

std::int32_t VbiWidth(const AliveLineCase& line) {
    return line.hd ? kVbiWidthHd : kVbiWidthSd;
}

void AliveLine(benchmark::State& state, AliveLineCase line) {
    TouchedBuffer buffer(kLineBufferBytes);
    std::uint8_t* const bytes = buffer.data();
    const std::int32_t vbiWidth = VbiWidth(line);
    signal::Scte104AliveRequest message;
    std::uint64_t ticks = kStartTicks;
    std::uint8_t messageNumber = 0;
    for (auto _ : state) {
        message.SetScte104Time(messageNumber, ticks);
        const signal::AncImage image = signal::BuildAncImage(message);
        const std::int32_t size = line.build(bytes, vbiWidth, line.hd, image);
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
        ++messageNumber;
        ticks += kTicksPerPacket;
    }
    state.SetItemsProcessed(state.iterations());
}

void RegisterPair(const AliveLineCase& line) {
    const std::string name = line.name;
    const auto blankedBytes = static_cast<std::size_t>(VbiWidth(line) * line.bytesPerPixel);
    benchmark::RegisterBenchmark(name.c_str(), AliveLine, line);
    RegisterFloor(name, kLineBufferBytes, blankedBytes);
}

}  // namespace

void RegisterKeepAliveBenchmarks() {
    const AliveLineCase cases[] = {
        {"alive_line8/sd", signal::BuildAliveLine8, false, 2},
        {"alive_line8/hd", signal::BuildAliveLine8, true, 2},
        {"alive_line10/sd", signal::BuildAliveLine10, false, 4},
        {"alive_line10/hd", signal::BuildAliveLine10, true, 4},
    };
    for (const AliveLineCase& line : cases) {
        RegisterPair(line);
    }
}

}  // namespace kestrum::bench
