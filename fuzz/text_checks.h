// The operator's texts built from the records: the output's line in the
// output list and the delay label.
#pragma once

#include <cstdint>

#include "playout/output_library.h"

namespace kestrum::fuzz {

// "<primary> <secondary>", each name ending at its zero or at the end of its
// room in the record, never beyond.
void CheckOutputLineText(const OutputInfo& info);

// "(N frames)" with N in decimal.
void CheckDelayLabelText(std::int32_t delayFrames);

}  // namespace kestrum::fuzz
