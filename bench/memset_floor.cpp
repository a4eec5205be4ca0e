#include "bench/memset_floor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/touched_buffer.h"

namespace kestrum::bench {
namespace {

int floorRuns = kFloorRuns;

double Fastest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

void MemsetFloor(benchmark::State& state, std::size_t bufferBytes, std::size_t fillBytes) {
    TouchedBuffer buffer(bufferBytes);
    std::uint8_t* const bytes = buffer.data();
    int value = 0;
    for (auto _ : state) {
        std::memset(bytes, value, fillBytes);
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
        value = (value + 1) & 0xFF;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fillBytes));
}

void RegisterFloor(const std::string& subject, std::size_t bufferBytes, std::size_t fillBytes) {
    benchmark::RegisterBenchmark((std::string(kFloorPrefix) + subject).c_str(), MemsetFloor, bufferBytes, fillBytes)
        ->Repetitions(floorRuns)
        ->ComputeStatistics(kFloorStatistic, Fastest);
}

void SetFloorRuns(int runs) { floorRuns = std::max(runs, kFloorRuns); }

int FloorRuns() { return floorRuns; }

}  // namespace kestrum::bench
