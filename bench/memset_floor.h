// The floor a builder is held against: a plain memset of the same number of
// bytes into the same kind of buffer.
#pragma once

#include <cstddef>

#include <benchmark/benchmark.h>

namespace kestrum::bench {

// A floor is registered as "<kFloorPrefix><subject>".
inline constexpr const char* kFloorPrefix = "memset/";

// Allocates and touches `bufferBytes` once, then times memset of the first
// `fillBytes` bytes with a value that changes every iteration.
void MemsetFloor(benchmark::State& state, std::size_t bufferBytes, std::size_t fillBytes);

}  // namespace kestrum::bench
