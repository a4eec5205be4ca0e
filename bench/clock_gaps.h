// How regularly the output's clock ticked, from its tick records: the
// longest time between two ticks, and how many ticks came more than half a
// period late.
//
// The virtual output's clock is a thread of this process that does almost
// nothing, so when it ticks late the machine held every thread of the
// process up, the worker's too: drops that coincide with a late clock are
// the machine's, not the program's.
#pragma once

#include <cstdint>
#include <vector>

#include "outputs/virtual/virtual_device.h"

namespace kestrum::bench {

struct ClockRegularity {
    std::int64_t longestGapNs = 0;  // between consecutive ticks
    std::uint64_t lateTicks = 0;    // more than half a period after their time
    std::uint64_t ticks = 0;
};

class ClockGaps {
public:
    // Takes the ticks recorded since the last call. The output keeps only
    // its most recent records, so call this every few seconds.
    void Collect(const virtual_output::OpenedOutput& output);

    // The ticks signalled at or after `fromNs`, against a clock of
    // `periodNs`.
    ClockRegularity Regularity(double periodNs, std::int64_t fromNs) const;

private:
    std::vector<virtual_output::TickRecord> m_ticks;
};

}  // namespace kestrum::bench
