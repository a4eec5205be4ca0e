#include "outputs/virtual/queue/frame_queue.h"

#include <algorithm>
#include <utility>

namespace kestrum::virtual_output {

FrameQueue::FrameQueue(std::uint32_t depth) : depth_(depth == 0 ? 1 : depth), slots_(depth_ + 1u) {}

Admission FrameQueue::Admit(std::uint64_t position, std::uint64_t current) const {
    if (position <= current) return Admission::kBehind;
    if (position - current > depth_) return Admission::kBeyondDepth;
    const Slot& slot = SlotFor(position);
    if (slot.committed && slot.frame.position == position) return Admission::kAlreadyCommitted;
    return Admission::kAccepted;
}

void FrameQueue::Commit(QueuedFrame& filled) {
    Slot& slot = SlotFor(filled.position);
    std::swap(slot.frame, filled);
    slot.committed = true;
}

QueuedFrame* FrameQueue::Due(std::uint64_t position) {
    Slot& slot = SlotFor(position);
    return (slot.committed && slot.frame.position == position) ? &slot.frame : nullptr;
}

void FrameQueue::Release(QueuedFrame& frame) {
    Slot& slot = SlotFor(frame.position);
    if (&slot.frame == &frame) slot.committed = false;
}

std::uint64_t FrameQueue::DiscardBefore(std::uint64_t position) {
    std::uint64_t discarded = 0;
    for (Slot& slot : slots_) {
        if (slot.committed && slot.frame.position < position) {
            slot.committed = false;
            ++discarded;
        }
    }
    return discarded;
}

std::vector<std::uint64_t> FrameQueue::CommittedPositions() const {
    std::vector<std::uint64_t> positions;
    for (const Slot& slot : slots_)
        if (slot.committed) positions.push_back(slot.frame.position);
    std::sort(positions.begin(), positions.end());
    return positions;
}

}  // namespace kestrum::virtual_output
