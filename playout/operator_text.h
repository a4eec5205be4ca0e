// Texts the playout shows the operator: the output lines, the delay label and
// the status line.
#pragma once

#include <cstdint>
#include <string>

#include "playout/output_library.h"

namespace kestrum::playout {

// "<primary name> <secondary name>". A name without its terminating zero ends
// at the end of its room in the record.
std::u16string OutputLineText(const OutputInfo& info);

// "(N frames)"
std::u16string DelayLabelText(std::int32_t delayFrames);

// "Drop N frames, Warning about M frames"
std::u16string StatusText(std::int32_t dropCount, std::int32_t warningCount);

inline constexpr const char16_t* kStatusStartText = u"No drops";

}  // namespace kestrum::playout
