// The floor a builder is held against: a plain memset of the same number of
// bytes into the same kind of buffer.
//
// A memset's speed on this kind of machine flips between two levels from run
// to run (where the kernel placed the pages, what the other core is doing), so
// one run of the floor makes a flaky ratio. A floor is therefore run several
// times, spread among the other benchmarks, and its fastest run is taken: the
// speed the machine can give, which is what a builder is held against.
#pragma once

#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>

namespace kestrum::bench {

// A floor is registered as "<kFloorPrefix><subject>".
inline constexpr const char* kFloorPrefix = "memset/";
// The aggregate that carries a floor's fastest run.
inline constexpr const char* kFloorStatistic = "min";
// Runs of a floor at least, whatever --benchmark_repetitions asks for.
inline constexpr int kFloorRuns = 5;

// Allocates and touches `bufferBytes` once, then times memset of the first
// `fillBytes` bytes with a value that changes every iteration.
void MemsetFloor(benchmark::State& state, std::size_t bufferBytes, std::size_t fillBytes);

// Registers the floor of `subject` with FloorRuns() repetitions and the
// "min" aggregate.
void RegisterFloor(const std::string& subject, std::size_t bufferBytes, std::size_t fillBytes);

// The repetitions every floor gets: the repetitions asked for on the command
// line, at least kFloorRuns. Set before the benchmarks are registered.
void SetFloorRuns(int runs);
int FloorRuns();

}  // namespace kestrum::bench
