// Follows the wipe from played frame to played frame: the edge moves one
// position per picture, so between two played frames it has moved one step
// per frame position passed (frames the output counted missing included),
// wrapping at the modulus.
#pragma once

#include <cstdint>

namespace kestrum::signal_readers {

class WipeSequence {
public:
    // modulus: positions the edge runs over; step: positions a frame moves it.
    WipeSequence(std::int64_t modulus, std::int64_t stepPerFrame);

    // The edge of the frame played at `position` (its first field's when
    // interlaced). True when it continues the last known edge, or when there
    // is none to compare with.
    bool Next(std::uint64_t position, std::int32_t edge);
    // The frame at `position` had no readable edge: the next one starts afresh.
    void Forget();

private:
    std::int64_t modulus_;
    std::int64_t step_;
    bool have_ = false;
    std::uint64_t lastPosition_ = 0;
    std::int64_t lastEdge_ = 0;
};

}  // namespace kestrum::signal_readers
