// Frames committed ahead of the output's position. BeginFrame may fill a
// position that is ahead of the current one, at most `depth` ahead, and not
// committed yet. Slots are a ring indexed by position, so nothing is
// allocated per frame once the slots have their room.
//
// `Frame` is the output's own record of a filled frame; it has a public
// `std::uint64_t position`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace kestrum::outputs {

enum class Admission {
    kAccepted,
    kBehind,            // at or behind the current position
    kBeyondDepth,       // more than `depth` ahead
    kAlreadyCommitted,
};

template <typename Frame>
class FrameQueue {
public:
    explicit FrameQueue(std::uint32_t depth) : depth_(depth == 0 ? 1 : depth), slots_(depth_ + 1u) {}

    std::uint32_t Depth() const { return depth_; }

    Admission Admit(std::uint64_t position, std::uint64_t current) const {
        if (position <= current) return Admission::kBehind;
        if (position - current > depth_) return Admission::kBeyondDepth;
        const Slot& slot = SlotFor(position);
        if (slot.committed && slot.frame.position == position) return Admission::kAlreadyCommitted;
        return Admission::kAccepted;
    }

    // Swaps the filled frame into its slot (the caller gets the slot's old
    // buffers back for reuse). The frame must have been admitted against a
    // position that is still behind it.
    void Commit(Frame& filled) {
        Slot& slot = SlotFor(filled.position);
        std::swap(slot.frame, filled);
        slot.committed = true;
    }

    // The committed frame for `position`, or null. It stays in its slot until
    // Release.
    Frame* Due(std::uint64_t position) {
        Slot& slot = SlotFor(position);
        return (slot.committed && slot.frame.position == position) ? &slot.frame : nullptr;
    }

    void Release(Frame& frame) {
        Slot& slot = SlotFor(frame.position);
        if (&slot.frame == &frame) slot.committed = false;
    }

    // Drops every committed frame before `position`; returns how many.
    std::uint64_t DiscardBefore(std::uint64_t position) {
        std::uint64_t discarded = 0;
        for (Slot& slot : slots_) {
            if (slot.committed && slot.frame.position < position) {
                slot.committed = false;
                ++discarded;
            }
        }
        return discarded;
    }

    std::vector<std::uint64_t> CommittedPositions() const {
        std::vector<std::uint64_t> positions;
        for (const Slot& slot : slots_)
            if (slot.committed) positions.push_back(slot.frame.position);
        std::sort(positions.begin(), positions.end());
        return positions;
    }

private:
    struct Slot {
        bool committed = false;
        Frame frame;
    };
    Slot& SlotFor(std::uint64_t position) { return slots_[position % slots_.size()]; }
    const Slot& SlotFor(std::uint64_t position) const { return slots_[position % slots_.size()]; }

    std::uint32_t depth_;
    std::vector<Slot> slots_;
};

}  // namespace kestrum::outputs
