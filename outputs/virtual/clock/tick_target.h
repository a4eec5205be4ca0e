// What a frame clock drives: the output that moves its position.
#pragma once

#include <cstdint>

namespace kestrum::virtual_output {

class TickTarget {
public:
    // One frame period has passed.
    virtual void Tick() = 0;
    // `frames` periods have passed at once (the clock's thread was held up
    // for longer than it catches up frame by frame).
    virtual void Jump(std::uint64_t frames) = 0;

protected:
    ~TickTarget() = default;
};

}  // namespace kestrum::virtual_output
