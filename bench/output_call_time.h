// Time the worker spends inside the output library's calls, from the
// output's call records (when each call came and how long it took, on the
// MonotonicNowNs clock).
//
// The virtual output reads and checks every picture, slice and VBI line on
// the calling thread, so part of the worker's CPU time is the output's work,
// not the program's. Subtracting the time inside the calls from the worker's
// CPU time leaves the program's own share. The times are wall-clock: a call
// that is preempted or waits for the output's clock counts in full, so the
// program's share computed this way errs on the low side.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "outputs/virtual/virtual_device.h"

namespace kestrum::bench {

class OutputCallTime {
public:
    // Takes the calls recorded since the last call. The output keeps only
    // its most recent records, so call this every few seconds.
    void Collect(const virtual_output::OpenedOutput& output);

    // Time inside the calls that came in [fromNs, toNs), in all and by
    // operation.
    std::int64_t InsideNs(std::int64_t fromNs, std::int64_t toNs) const;
    std::map<virtual_output::Operation, std::int64_t> InsideNsByOperation(std::int64_t fromNs,
                                                                          std::int64_t toNs) const;

private:
    struct Timed {
        std::int64_t timeNs = 0;
        std::int64_t durationNs = 0;
        virtual_output::Operation operation = virtual_output::Operation::kGetPosition;
    };
    std::vector<Timed> m_calls;
    std::int64_t m_lastCallNs = -1;
};

}  // namespace kestrum::bench
