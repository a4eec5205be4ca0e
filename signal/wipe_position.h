// Where the wipe edge is for a given frame: one pixel further each frame
// (progressive) or each field (interlaced), derived from the frame counter
// alone so that dropped and repeated frames land on the right position.
//
// The counter is 64-bit: a playout longer than 2^31 frames carries on
// exactly as if counting had continued. Positions use the floor remainder,
// so they are always within the line, even for a negative counter.
#pragma once

#include <cstdint>

namespace kestrum::signal {

// frameCounter mod width, in [0, width). width <= 0 gives 0.
std::int32_t WipePositionProgressive(std::int64_t frameCounter, std::int32_t width);

// Positions for the two field calls of one interlaced frame.
struct FieldPositions {
    std::int32_t first;   // even: the field filled first
    std::int32_t second;  // first + 1: the field filled second
};

// half = width / 2; first = (frameCounter mod half) * 2, second = first + 1.
// The edge thus covers the first 2*half pixels. half <= 0 gives {0, 1}.
FieldPositions WipePositionsInterlaced(std::int64_t frameCounter, std::int32_t width);

}  // namespace kestrum::signal
