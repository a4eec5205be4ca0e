// The picture buffer a playout allocates, and everything the worker builds in
// it: the wipe in both depths and the keep-alive line in both forms.
#pragma once

#include <cstddef>

#include "fuzz/output_records.h"
#include "fuzz/playout_values.h"

namespace kestrum::fuzz {

// Pictures above this size are left to the rules alone; the fuzzer does not
// allocate them.
inline constexpr std::size_t kMaxPictureBufferBytes = std::size_t{64} << 20;

void CheckPicture(const PlayoutValues& values, const RunValues& run);

}  // namespace kestrum::fuzz
