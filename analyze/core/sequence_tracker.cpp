#include "analyze/core/sequence_tracker.h"

namespace kestrum::analyze {

SequenceEvent SequenceTracker::Next(std::uint16_t sequence, std::uint32_t& gap) {
    gap = 0;
    ++counts_.received;
    if (!started_) {
        started_ = true;
        highest_ = (std::uint64_t{1} << 16) + sequence;  // room below for late ones
        seen_.reset();
        seen_[highest_ % kWindow] = true;
        last_ = highest_;
        return SequenceEvent::kFirst;
    }
    const auto ahead = static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence - static_cast<std::uint16_t>(highest_)));
    if (ahead > 0) {
        const auto step = static_cast<std::uint32_t>(ahead);
        for (std::uint32_t i = 1; i <= step && i <= kWindow; ++i) seen_[(highest_ + i) % kWindow] = false;
        highest_ += step;
        last_ = highest_;
        seen_[highest_ % kWindow] = true;
        if (step == 1) return SequenceEvent::kInOrder;
        gap = step - 1;
        counts_.lost += gap;
        return SequenceEvent::kGap;
    }
    const std::uint64_t behind = static_cast<std::uint64_t>(-std::int32_t{ahead});
    last_ = highest_ - behind;
    if (behind >= kWindow) {
        ++counts_.reordered;
        if (counts_.lost > 0) --counts_.lost;
        return SequenceEvent::kTooLate;
    }
    const std::uint64_t extended = highest_ - behind;
    if (Seen(extended)) {
        ++counts_.duplicates;
        return SequenceEvent::kDuplicate;
    }
    seen_[extended % kWindow] = true;
    ++counts_.reordered;
    if (counts_.lost > 0) --counts_.lost;
    return SequenceEvent::kReordered;
}

}  // namespace kestrum::analyze
