#include "bench/memset_floor.h"

#include <cstdint>
#include <cstring>

#include "bench/touched_buffer.h"

namespace kestrum::bench {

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

}  // namespace kestrum::bench
