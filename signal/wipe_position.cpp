#include "signal/wipe_position.h"

#include "signal/floor_mod.h"

namespace kestrum::signal {

std::int32_t WipePositionProgressive(std::int64_t frameCounter, std::int32_t width) {
    if (width <= 0) {
        return 0;
    }
    return static_cast<std::int32_t>(FloorMod(frameCounter, width));
}

FieldPositions WipePositionsInterlaced(std::int64_t frameCounter, std::int32_t width) {
    const std::int32_t half = width / 2;
    if (half <= 0) {
        return {0, 1};
    }
    // half <= 2^30 - 1, so 2 * (half - 1) + 1 stays within int32.
    const auto first = static_cast<std::int32_t>(FloorMod(frameCounter, half) * 2);
    return {first, first + 1};
}

}  // namespace kestrum::signal
