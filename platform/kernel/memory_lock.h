// Keeping memory resident: pages a real-time thread reads every frame must
// not be paged out and fault on its deadline.
#pragma once

#include <cstddef>

// Holds at most one locked range and unlocks it when it lets go, so the range
// is released before the memory it covers is freed (declare the holder after
// the buffer, or Reset it first).
class ResidentMemory {
public:
    ResidentMemory() = default;
    ~ResidentMemory() { Reset(); }
    ResidentMemory(const ResidentMemory&) = delete;
    ResidentMemory& operator=(const ResidentMemory&) = delete;

    // Unlocks what was held, then locks `bytes` from `start` where the system
    // allows it. 0 when the range is locked; non-zero when it is not (no
    // privilege, over the limit, nothing to lock), which costs nothing but
    // the guarantee: the memory stays usable either way.
    int Lock(const void* start, std::size_t bytes);
    // Unlocks the held range; without one it does nothing.
    void Reset();
    bool Locked() const { return start_ != nullptr; }

private:
    const void* start_ = nullptr;
    std::size_t bytes_ = 0;
};
