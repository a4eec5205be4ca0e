// Follows one stream's RTP sequence numbers: packets lost in gaps, packets
// received twice, and packets that arrived after a later one (which fill the
// gap they left, so a reordering is not counted as a loss). A packet more
// than the window behind cannot be told from a duplicate: it is taken for
// a late one, which filled its gap.
#pragma once

#include <bitset>
#include <cstdint>

namespace kestrum::analyze {

enum class SequenceEvent { kFirst, kInOrder, kGap, kDuplicate, kReordered, kTooLate };

struct SequenceCounts {
    std::uint64_t received = 0;
    std::uint64_t lost = 0;        // still missing
    std::uint64_t duplicates = 0;
    std::uint64_t reordered = 0;
};

class SequenceTracker {
public:
    // `gap` is set to the packets missing before this one for kGap.
    SequenceEvent Next(std::uint16_t sequence, std::uint32_t& gap);
    const SequenceCounts& Counts() const { return counts_; }
    // The highest sequence number so far, extended past its wraps.
    std::uint64_t Highest() const { return highest_; }
    // The last sequence number given, extended as Highest is.
    std::uint64_t Last() const { return last_; }

    static constexpr std::uint32_t kWindow = 4096;  // packets remembered behind the highest

private:
    bool Seen(std::uint64_t extended) const { return seen_[extended % kWindow]; }

    bool started_ = false;
    std::uint64_t highest_ = 0;
    std::uint64_t last_ = 0;
    std::bitset<kWindow> seen_;
    SequenceCounts counts_;
};

}  // namespace kestrum::analyze
