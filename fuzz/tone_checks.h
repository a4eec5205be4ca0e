// The two seconds of tone a playout builds from the output's audio format,
// and the slice of it that each frame hands over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "playout/output_library.h"

namespace kestrum::fuzz {

// Tone buffers above this size are left to the rules alone; the fuzzer does
// not allocate them.
inline constexpr std::size_t kMaxToneBufferBytes = std::size_t{4} << 20;

void CheckTone(const AudioFormat& audio, std::int64_t frameCounter);

}  // namespace kestrum::fuzz
