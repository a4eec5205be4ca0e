// Frames committed ahead of the output's position. BeginFrame may fill a
// position that is ahead of the current one, at most `depth` ahead, and not
// committed yet. Slots are a ring indexed by position, so nothing is
// allocated per frame once the slots have their room.
#pragma once

#include <cstdint>
#include <vector>

#include "outputs/virtual/queue/queued_frame.h"

namespace kestrum::virtual_output {

enum class Admission {
    kAccepted,
    kBehind,            // at or behind the current position
    kBeyondDepth,       // more than `depth` ahead
    kAlreadyCommitted,
};

class FrameQueue {
public:
    explicit FrameQueue(std::uint32_t depth);

    std::uint32_t Depth() const { return depth_; }
    Admission Admit(std::uint64_t position, std::uint64_t current) const;

    // Swaps the filled frame into its slot (the caller gets the slot's old
    // buffers back for reuse). The frame must have been admitted against a
    // position that is still behind it.
    void Commit(QueuedFrame& filled);

    // The committed frame for `position`, or null. It stays in its slot until
    // Release.
    QueuedFrame* Due(std::uint64_t position);
    void Release(QueuedFrame& frame);

    // Drops every committed frame before `position`; returns how many.
    std::uint64_t DiscardBefore(std::uint64_t position);

    std::vector<std::uint64_t> CommittedPositions() const;

private:
    struct Slot {
        bool committed = false;
        QueuedFrame frame;
    };
    Slot& SlotFor(std::uint64_t position) { return slots_[position % slots_.size()]; }
    const Slot& SlotFor(std::uint64_t position) const { return slots_[position % slots_.size()]; }

    std::uint32_t depth_;
    std::vector<Slot> slots_;
};

}  // namespace kestrum::virtual_output
