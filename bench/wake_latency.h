// Wake-up latency of the worker: from the moment the output signals its
// frame event for position P to the BeginFrame of the frame that this tick
// made due, P + delay frames.
//
// It needs monotonic times from the virtual output: the time of each call
// (CallRecord::timeNs) and of each tick's signal (OpenedOutput::Ticks(), with
// position and signalNs), both on the platform's MonotonicNowNs clock. An
// output library that records no times gives no summary.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "bench/latency_summary.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::bench {

class WakeLatencyLog {
public:
    // True when the output records the times this log needs.
    static bool Available();

    // Takes the calls and ticks recorded since the last call. The output
    // keeps only its most recent records, so call this every few seconds.
    void Collect(const virtual_output::OpenedOutput& output);

    // Latencies of the ticks signalled at or after `fromNs` (MonotonicNowNs
    // once the worker runs). Empty when the output records no times.
    std::optional<LatencySummary> Summary(std::int32_t delayFrames, std::int64_t fromNs) const;

private:
    std::unordered_map<std::uint64_t, std::int64_t> m_signalNs;      // tick position -> time
    std::unordered_map<std::uint64_t, std::int64_t> m_firstBeginNs;  // frame position -> time
    std::int64_t m_lastCallNs = -1;
};

}  // namespace kestrum::bench
